import { describe, expect, it } from "vitest";
import { DIAGRAM_TEMPLATES, sourceRows } from "./diagramTemplates";

describe("DIAGRAM_TEMPLATES", () => {
  it("offers the seven templates in order with their exact sources", () => {
    expect(DIAGRAM_TEMPLATES.map((template) => [template.key, template.label, template.source])).toEqual([
      ["flowchart", "visuals.tplFlowchart", "flowchart LR\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]"],
      ["sequence", "visuals.tplSequence", "sequenceDiagram\n  participant App\n  participant API\n  App->>API: Request\n  API-->>App: Response"],
      ["mindmap", "visuals.tplMindmap", "mindmap\n  root((Topic))\n    Idea A\n      Detail\n    Idea B"],
      ["state", "visuals.tplState", "stateDiagram-v2\n  [*] --> Draft\n  Draft --> Review\n  Review --> Done\n  Done --> [*]"],
      ["er", "visuals.tplEr", "erDiagram\n  USER ||--o{ WORKSPACE : owns\n  WORKSPACE ||--o{ PAGE : contains"],
      [
        "gantt",
        "visuals.tplGantt",
        "gantt\n  dateFormat YYYY-MM-DD\n  title Plan\n  section Phase 1\n  Design :a1, 2026-01-01, 7d\n  Build  :after a1, 14d",
      ],
      ["pie", "visuals.tplPie", 'pie showData\n  title Share\n  "A" : 45\n  "B" : 30\n  "C" : 25'],
    ]);
  });
});

describe("sourceRows", () => {
  it.each([
    ["", 5],
    ["one line", 5],
    ["a\nb\nc\nd", 5],
    ["a\nb\nc\nd\ne", 6],
    ["a\n".repeat(14) + "z", 16],
    ["a\n".repeat(40), 16],
  ])("gives %j %i rows", (text, rows) => {
    expect(sourceRows(text)).toBe(rows);
  });
});
