import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { completeBlock, type Block } from "./document";
import { pageSchema } from "./schema";
import { storedDocument } from "./storedDocument";
import { DEFAULT_CHART_SPEC_TEXT, FLOWCHART_SOURCE } from "./visualDefaults";

let counter = 0;
const newId = () => `00000000-0000-4000-8000-${String(++counter).padStart(12, "0")}`;

/** Loads blocks the way the page editor does and reads back what it would save. */
function roundTrip(blocks: Block[]): Block[] {
  const editor = BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks.map((b) => completeBlock(b, newId)) as never });
  return storedDocument(editor.document);
}

describe("the page schema", () => {
  it("writes partial stored blocks back complete, with ids filled in", () => {
    const [paragraph, heading] = roundTrip([{ type: "paragraph", content: "hello" }, { type: "heading" }]);
    expect(paragraph).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      type: "paragraph",
      props: { textColor: "default", backgroundColor: "default", textAlignment: "left" },
      content: [{ type: "text", text: "hello", styles: {} }],
      children: [],
    });
    expect(heading).toMatchObject({ type: "heading", props: { level: 1, isToggleable: false }, content: [], children: [] });
  });

  it("keeps the system's own blocks, inline content and styles as stored", () => {
    const stored: Block[] = [
      { id: "h", type: "hint", props: { style: "warning" }, content: [{ type: "text", text: "a\nb", styles: {} }], children: [] },
      { id: "d", type: "diagram", props: { source: "graph TD; A-->B" }, children: [] },
      { id: "c", type: "chart", props: { spec: "{not json" }, children: [] },
      { id: "k", type: "codeBlock", props: { language: "yml" }, content: [{ type: "text", text: "a: 1\nb: 2", styles: {} }], children: [] },
      {
        id: "p",
        type: "paragraph",
        props: { textColor: "default", backgroundColor: "default", textAlignment: "left" },
        content: [
          { type: "pageLink", props: { pageId: "page-2", label: "Other" } },
          { type: "text", text: "x", styles: { superscript: true, subscript: true, bold: true } },
        ],
        children: [],
      },
    ];
    expect(roundTrip(stored)).toEqual(stored);
  });

  it("gives new diagrams and charts their templates and a hint with an unknown style keeps it", () => {
    const [diagram, chart, hint] = roundTrip([{ type: "diagram" }, { type: "chart" }, { type: "hint", props: { style: "odd" } }]);
    expect(diagram?.props).toEqual({ source: FLOWCHART_SOURCE });
    expect(chart?.props).toEqual({ spec: DEFAULT_CHART_SPEC_TEXT });
    expect(hint?.props).toEqual({ style: "odd" });
  });
});
