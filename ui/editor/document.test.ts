import { describe, expect, it } from "vitest";
import {
  completeBlock,
  documentTitle,
  inlineText,
  linkedPageIds,
  needsVisualsVersion,
  plainText,
  readStoredDocument,
  unsupportedTypes,
  type Block,
} from "./document";
import { FLOWCHART_SOURCE } from "./visualDefaults";

const text = (value: string, styles = {}) => ({ type: "text", text: value, styles });
const pageLink = (pageId: string, label = "") => ({ type: "pageLink", props: { pageId, label } });
const paragraph = (...content: unknown[]): Block => ({ type: "paragraph", content: content as Block["content"] });
const chart = (spec: unknown): Block => ({
  type: "chart",
  props: { spec: typeof spec === "string" ? spec : JSON.stringify(spec) },
});

describe("inlineText", () => {
  it.each([
    ["a string is itself", "plain", "plain"],
    ["runs are joined", [text("Hello "), text("world", { bold: true })], "Hello world"],
    ["a web link gives its text", [text("see "), { type: "link", href: "https://x", content: [text("here")] }], "see here"],
    ["a page link gives its label", [pageLink("p1", "Roadmap")], "Roadmap"],
    ["a page link without label gives nothing", [{ type: "pageLink", props: { pageId: "p1" } }], ""],
    ["unknown items give nothing", [text("a"), { type: "mention", text: "x" }, text("b")], "ab"],
    ["malformed entries give nothing", [null, 5, text("ok")], "ok"],
  ])("%s", (_, content, expected) => {
    expect(inlineText(content)).toBe(expected);
  });
});

describe("plainText", () => {
  it("writes one line per block, children after their parent", () => {
    const doc: Block[] = [
      { type: "heading", props: { level: 1 }, content: [text("Title")] },
      { type: "bulletListItem", content: [text("one")], children: [{ type: "bulletListItem", content: "nested" }] },
      paragraph(),
      { type: "divider" },
      { type: "codeBlock", content: [text("a\nb")] },
    ];
    expect(plainText(doc)).toBe("Title\none\nnested\n\na\nb\n");
  });

  it("names a chart's columns and row labels", () => {
    const spec = {
      type: "bar",
      data: {
        columns: ["Label", "A"],
        rows: [
          ["Q1", 4],
          ["Q2", 7],
        ],
      },
    };
    expect(plainText([chart(spec)])).toBe("Label A Q1 Q2\n");
  });

  it.each([
    ["a spec that is not JSON", chart("{not json"), ""],
    ["a row without cells", chart({ data: { columns: ["L"], rows: [[], [null], [3]] } }), "L   3\n"],
    ["a chart without a spec, which reads as the default", { type: "chart" } as Block, "Label Series A Series B Q1 Q2 Q3\n"],
  ])("for %s", (_, block, expected) => {
    expect(plainText([block])).toBe(expected);
  });

  it("gives a diagram's source, and nothing for an empty one", () => {
    expect(plainText([{ type: "diagram", props: { source: "graph TD\n  A-->B" } }])).toBe("graph TD\n  A-->B\n");
    expect(plainText([{ type: "diagram", props: { source: "" } }])).toBe("");
    expect(plainText([{ type: "diagram" }])).toBe(FLOWCHART_SOURCE + "\n");
  });

  it("leaves tables out", () => {
    const table: Block = {
      type: "table",
      content: {
        type: "tableContent",
        columnWidths: [null],
        rows: [{ cells: [{ type: "tableCell", content: [text("cell")] }] }],
      },
    };
    expect(plainText([table, paragraph(text("after"))])).toBe("after\n");
  });

  it("reads partial blocks: content as a string, no content, no children", () => {
    expect(plainText([{ type: "paragraph", content: "as string" }, { type: "paragraph" }, { type: "quote", content: "" }])).toBe("as string\n\n\n");
  });

  it("skips entries that are not blocks", () => {
    expect(plainText([null, "x", paragraph(text("kept"))])).toBe("kept\n");
    expect(plainText(undefined)).toBe("");
  });
});

describe("linkedPageIds", () => {
  it("lists each linked page once, in order of first appearance, at any depth", () => {
    const doc: Block[] = [
      paragraph(pageLink("b"), text(" and "), pageLink("a")),
      { type: "bulletListItem", content: [pageLink("b")], children: [paragraph(pageLink("c"), pageLink(""))] },
    ];
    expect(linkedPageIds(doc)).toEqual(["b", "a", "c"]);
  });

  it("ignores links inside table cells", () => {
    const table: Block = {
      type: "table",
      content: {
        type: "tableContent",
        columnWidths: [null],
        rows: [{ cells: [{ type: "tableCell", content: [pageLink("in-table") as never] }] }],
      },
    };
    expect(linkedPageIds([table, paragraph(pageLink("outside"))])).toEqual(["outside"]);
  });
});

describe("title rule", () => {
  it.each([
    ["a leading heading names the page", [{ type: "heading", content: [text("  Meeting notes ")] }], "Meeting notes"],
    ["an empty heading is untitled", [{ type: "heading", props: { level: 1 } }], "Untitled"],
    ["a heading of blanks is untitled", [{ type: "heading", content: "   " }], "Untitled"],
    [
      "the heading's children count",
      [{ type: "heading", props: { isToggleable: true }, content: "", children: [paragraph(text("inside"))] }],
      "inside",
    ],
    ["a leading paragraph keeps the title", [paragraph(text("Body")), { type: "heading", content: "Later" }], "Kept"],
    ["an empty document keeps the title", [], "Kept"],
  ])("%s", (_, doc, expected) => {
    expect(documentTitle(doc, "Kept", "Untitled")).toBe(expected);
  });
});

describe("unsupportedTypes", () => {
  it("is empty for a document of known types", () => {
    expect(unsupportedTypes([paragraph(text("a"), pageLink("p")), { type: "hint", content: "x" }, chart({})])).toEqual([]);
  });

  it("names unknown block and inline types once each, depth first", () => {
    const doc: Block[] = [
      { type: "kanban" },
      paragraph(pageLink("p"), { type: "mention" }),
      { type: "paragraph", children: [{ type: "kanban" }, { type: "timeline", content: [{ type: "mention" }] }] },
    ];
    expect(unsupportedTypes(doc)).toEqual(["kanban", "mention", "timeline"]);
  });

  it("names only the unknown inline type next to a page link", () => {
    expect(unsupportedTypes([paragraph(pageLink("p", "P"), { type: "equation" })])).toEqual(["equation"]);
  });

  it("looks into table cells and link text, and takes members without a type name for malformed, not new", () => {
    const table: Block = {
      type: "table",
      content: { type: "tableContent", columnWidths: [null], rows: [{ cells: [{ type: "tableCell", content: [{ type: "mention" }] }] }] },
    };
    const link = { type: "link", href: "https://example.com", content: [{ type: "equation" }] };
    expect(unsupportedTypes([table, paragraph(link)])).toEqual(["mention", "equation"]);
    expect(unsupportedTypes([paragraph(null, 5, { text: "x" }), { content: "no type" } as unknown as Block])).toEqual([]);
  });
});

describe("version rule", () => {
  it.each([
    ["no visuals", [paragraph(text("a"))], false],
    ["a diagram at the top", [{ type: "diagram" }], true],
    ["a chart nested in a list item", [{ type: "bulletListItem", children: [paragraph(), chart({})] }], true],
    ["nothing at all", [], false],
  ])("%s: %s", (_, doc, expected) => {
    expect(needsVisualsVersion(doc)).toBe(expected);
  });
});

describe("readStoredDocument", () => {
  it.each([
    ["", null],
    ["   \n", null],
    ["[]", null],
    ["{}", null],
    ['"text"', null],
  ])("reads %j as no document", (stored, expected) => {
    expect(readStoredDocument(stored)).toEqual({ ok: true, blocks: expected });
  });

  it("reads the new-page document as one empty heading", () => {
    expect(readStoredDocument('[{"type":"heading","props":{"level":1}}]')).toEqual({
      ok: true,
      blocks: [{ type: "heading", props: { level: 1 } }],
    });
  });

  it("reports text that is not JSON", () => {
    const result = readStoredDocument("[{");
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error).not.toBe("");
  });
});

describe("completeBlock", () => {
  let next = 0;
  const newId = () => `id-${++next}`;

  it("fills in a partial block the way the editor writes it", () => {
    next = 0;
    const block = completeBlock({ type: "heading", content: "Hi", children: [{ type: "checkListItem" }] }, newId);
    expect(block).toEqual({
      id: "id-1",
      type: "heading",
      props: { textColor: "default", backgroundColor: "default", textAlignment: "left", level: 1, isToggleable: false },
      content: [{ type: "text", text: "Hi", styles: {} }],
      children: [
        {
          id: "id-2",
          type: "checkListItem",
          props: { textColor: "default", backgroundColor: "default", textAlignment: "left", checked: false },
          content: [],
          children: [],
        },
      ],
    });
  });

  it("keeps stored ids and properties, and leaves blocks without content without it", () => {
    const block = completeBlock({ id: "keep", type: "image", props: { url: "data:image/png;base64,AA==" } }, newId);
    expect(block.id).toBe("keep");
    expect(block.props).toMatchObject({ url: "data:image/png;base64,AA==", showPreview: true, caption: "" });
    expect("content" in block).toBe(false);
    expect("previewWidth" in block.props!).toBe(false);
  });
});
