import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { translateIn } from "../foundations/translate";
import { fitDocument } from "./documentFit";
import { changesText, holdableBlocks } from "./holdableBlocks";
import { pageSchema, type PageEditorInstance } from "./schema";
import { storedDocument } from "./storedDocument";

const editor = BlockNoteEditor.create({ schema: pageSchema }) as PageEditorInstance;
let ids = 0;
const newId = () => `fresh-${++ids}`;

/** Loads blocks the way the page editor does, and gives back what it then holds. */
function load(stored: unknown[]) {
  const held = holdableBlocks(editor.pmSchema, stored, newId);
  editor.replaceBlocks(editor.document, held.blocks as never);
  return { held, doc: storedDocument(editor.document) };
}

const run = (text: unknown, styles: unknown = {}) => ({ type: "text", text, styles });
const link = (content: unknown, href: unknown = "https://example.com") => ({ type: "link", href, content });
const para = (...content: unknown[]) => ({ id: "p", type: "paragraph", content });
const table = (content: unknown) => ({ id: "t", type: "table", content });
const cells = (...row: unknown[]) => ({ type: "tableContent", columnWidths: row.map(() => null), rows: [{ cells: row }] });

describe("styles and links the editor holds as they are", () => {
  it.each<[string, unknown[]]>([
    ["code inside a link", [link([run("foo()", { code: true })])]],
    ["link text partly code", [link([run("the "), run("foo()", { code: true }), run(" docs")])]],
    ["bold code", [run("x", { bold: true, code: true })]],
    ["code in bold italic strike", [run("x", { bold: true, italic: true, strike: true, code: true })]],
    ["bold code inside a link", [link([run("x", { bold: true, code: true })])]],
    ["coloured raised code", [run("x", { code: true, superscript: true, textColor: "red", backgroundColor: "blue" })]],
    ["code next to a page link", [run("x", { code: true }), { type: "pageLink", props: { pageId: "a", label: "A" } }]],
  ])("%s", (_name, content) => {
    const { held, doc } = load([para(...content)]);
    expect(held.changes).toEqual([]);
    expect(doc[0]!.content).toEqual(content);
  });

  it("holds code inside a link in a table cell", () => {
    const cell = { type: "tableCell", content: [link([run("Intl", { code: true })], "#intl")] };
    const { held, doc } = load([table(cells(cell))]);
    expect(held.changes).toEqual([]);
    expect(JSON.stringify(doc[0]!.content)).toContain('"styles":{"code":true}');
  });
});

describe("what the editor cannot take as stored", () => {
  it.each<[string, unknown[], string[], (doc: ReturnType<typeof storedDocument>) => void]>([
    [
      "an unknown style",
      [para(run("x", { bold: true, highlight: true }))],
      ["style:highlight"],
      (doc) => expect(doc[0]!.content).toEqual([run("x", { bold: true })]),
    ],
    ["styles that are no object", [para(run("x", "bold"))], ["item"], (doc) => expect(doc[0]!.content).toEqual([run("x")])],
    ["a colour that is no text", [para(run("x", { textColor: 5 }))], ["item"], (doc) => expect(doc[0]!.content).toEqual([run("x")])],
    ["a run whose text is no text", [para(run(5), run("kept"))], ["item"], (doc) => expect(doc[0]!.content).toEqual([run("kept")])],
    ["items that are no objects", [para(null, 7, run("kept"))], ["item"], (doc) => expect(doc[0]!.content).toEqual([run("kept")])],
    ["a link inside a link", [para(link([run("a"), link([run("b")])]))], ["item"], (doc) => expect(doc[0]!.content).toEqual([link([run("ab")])])],
    [
      "a page link inside a link",
      [para(link([{ type: "pageLink", props: { pageId: "x", label: "Page" } }]))],
      ["item"],
      (doc) => expect(doc[0]!.content).toEqual([link([run("Page")])]),
    ],
    ["a link without a target", [para(link([run("text")], 5))], ["item"], (doc) => expect(doc[0]!.content).toEqual([run("text")])],
    ["a link whose text is no list", [para(link({ a: 1 }))], ["item"], (doc) => expect(doc[0]!.content).toEqual([])],
    [
      "page link props of the wrong kind",
      [para({ type: "pageLink", props: { pageId: 5, label: "L" } })],
      ["item"],
      (doc) => expect(doc[0]!.content).toEqual([{ type: "pageLink", props: { pageId: "", label: "L" } }]),
    ],
    [
      "a link in a code block",
      [{ type: "codeBlock", content: [run("a "), link([run("b")])] }],
      ["item"],
      (doc) => expect(doc[0]!.content).toEqual([run("a b")]),
    ],
    ["props that are no object", [{ type: "heading", props: "big", content: "T" }], ["block"], (doc) => expect(doc[0]!.props!.level).toBe(1)],
    [
      "a heading level out of range",
      [{ type: "heading", props: { level: 9 }, content: "T" }],
      ["block"],
      (doc) => expect(doc[0]!.props!.level).toBe(1),
    ],
    ["a hint style that is no text", [{ type: "hint", props: { style: 3 } }], ["block"], (doc) => expect(doc[0]!.props!.style).toBe("info")],
    ["content of the wrong kind", [{ type: "paragraph", content: { a: 1 } }], ["block"], (doc) => expect(doc[0]!.content).toEqual([])],
    ["text on a divider", [{ type: "divider", content: "x" }], ["block"], (doc) => expect(doc[0]!.type).toBe("divider")],
    [
      "children that are no list",
      [{ type: "paragraph", content: "a", children: { b: 1 } }],
      ["block"],
      (doc) => expect(doc[0]!.children).toEqual([]),
    ],
    ["entries that are no blocks", [null, "x", para(run("kept"))], ["block"], (doc) => expect(doc).toHaveLength(1)],
    [
      "a block without a type",
      [{ content: "shown" }],
      ["block"],
      (doc) => expect(doc[0]).toMatchObject({ type: "paragraph", content: [run("shown")] }),
    ],
    ["a table without rows", [table({ type: "tableContent", columnWidths: [], rows: [] })], ["block"], (doc) => expect(doc[0]!.type).toBe("table")],
    ["a table cell of the wrong kind", [table(cells(5, { type: "tableCell", content: 7 }))], ["block"], (doc) => expect(doc[0]!.type).toBe("table")],
    [
      "a page link inside a link in a table cell",
      [table(cells({ type: "tableCell", content: [link([{ type: "pageLink", props: { label: "P" } }])] }))],
      ["item"],
      (doc) => expect(JSON.stringify(doc[0]!.content)).toContain('"text":"P"'),
    ],
    [
      "two blocks of one id",
      [
        { id: "same", type: "paragraph", content: "a" },
        { id: "same", type: "paragraph", content: "b" },
      ],
      ["block"],
      (doc) => expect(new Set(doc.map((block) => block.id)).size).toBe(2),
    ],
  ])("%s", (_name, stored, expected, check) => {
    const { held, doc } = load(stored);
    expect(held.changes.map((change) => (change.kind === "style" ? `style:${change.name}` : change.kind))).toEqual(expected);
    check(doc);
  });

  it("leaves a document that needs nothing as the very same objects", () => {
    const stored = [para(run("a", { code: true })), { type: "kanban", content: [{ type: "mention" }] }];
    const fitted = fitDocument(stored);
    expect(fitted.blocks).toBe(stored);
    expect(fitted.changes).toEqual([]);
  });

  it("repairs a copy, never the stored blocks themselves", () => {
    const stored = [para(run("x", { highlight: true })), { type: "heading", props: { level: 0 } }];
    const before = JSON.stringify(stored);
    fitDocument(stored);
    expect(JSON.stringify(stored)).toBe(before);
  });

  it("names the changes in both languages", () => {
    const changes = fitDocument([para(run("x", { highlight: true }), null), { type: "heading", props: { level: 0 } }]).changes;
    expect(changesText(changes, (key, values) => translateIn("en", key, values))).toBe(
      'unknown styles "highlight" left out; malformed text items repaired; malformed blocks repaired',
    );
    expect(changesText(changes, (key, values) => translateIn("de", key, values))).toBe(
      "unbekannte Stile „highlight“ weggelassen; fehlerhafte Textelemente repariert; fehlerhafte Blöcke repariert",
    );
  });
});

describe("a block the schema still refuses after the repairs", () => {
  // The component's own schema, whose inline code shuts out every other style and the link.
  const strict = BlockNoteEditor.create();

  it("keeps its children and shows its text as a paragraph", () => {
    const stored = [
      {
        id: "a",
        type: "paragraph",
        content: [link([run("foo()", { code: true })]), run(" docs")],
        children: [{ id: "c", type: "paragraph", content: "child" }],
      },
      { id: "b", type: "paragraph", content: "fine" },
    ];
    const held = holdableBlocks(strict.pmSchema, stored, newId);
    expect(held.changes).toEqual([{ kind: "block" }]);
    expect(held.blocks.map((block) => [block.id, block.type, JSON.stringify(block.content), block.children?.map((child) => child.id)])).toEqual([
      ["a", "paragraph", JSON.stringify([run("foo() docs")]), ["c"]],
      ["b", "paragraph", JSON.stringify([run("fine")]), []],
    ]);
    expect(() => strict.replaceBlocks(strict.document, held.blocks as never)).not.toThrow();
  });

  it("goes when it has no text, leaving its children in its place", () => {
    const held = holdableBlocks(strict.pmSchema, [{ id: "h", type: "hint", children: [{ id: "c", type: "paragraph", content: "child" }] }], newId);
    expect(held.blocks.map((block) => block.id)).toEqual(["c"]);
    expect(held.changes).toEqual([{ kind: "block" }]);
  });
});
