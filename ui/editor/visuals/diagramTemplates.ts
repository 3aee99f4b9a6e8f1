import type { TranslationKey } from "../../foundations/translate";
import { FLOWCHART_SOURCE } from "../visualDefaults";

export interface DiagramTemplate {
  key: string;
  label: TranslationKey;
  source: string;
}

const lines = (...text: string[]) => text.join("\n");

/** The starting points offered in the diagram editor, in the order shown. */
export const DIAGRAM_TEMPLATES: readonly DiagramTemplate[] = [
  { key: "flowchart", label: "visuals.tplFlowchart", source: FLOWCHART_SOURCE },
  {
    key: "sequence",
    label: "visuals.tplSequence",
    source: lines("sequenceDiagram", "  participant App", "  participant API", "  App->>API: Request", "  API-->>App: Response"),
  },
  {
    key: "mindmap",
    label: "visuals.tplMindmap",
    source: lines("mindmap", "  root((Topic))", "    Idea A", "      Detail", "    Idea B"),
  },
  {
    key: "state",
    label: "visuals.tplState",
    source: lines("stateDiagram-v2", "  [*] --> Draft", "  Draft --> Review", "  Review --> Done", "  Done --> [*]"),
  },
  {
    key: "er",
    label: "visuals.tplEr",
    source: lines("erDiagram", "  USER ||--o{ WORKSPACE : owns", "  WORKSPACE ||--o{ PAGE : contains"),
  },
  {
    key: "gantt",
    label: "visuals.tplGantt",
    source: lines("gantt", "  dateFormat YYYY-MM-DD", "  title Plan", "  section Phase 1", "  Design :a1, 2026-01-01, 7d", "  Build  :after a1, 14d"),
  },
  {
    key: "pie",
    label: "visuals.tplPie",
    source: lines("pie showData", "  title Share", '  "A" : 45', '  "B" : 30', '  "C" : 25'),
  },
];

/** Rows of the source area: one more than the text has, at least 5 and at most 16. */
export function sourceRows(text: string): number {
  return Math.min(16, Math.max(5, text.split("\n").length + 1));
}
