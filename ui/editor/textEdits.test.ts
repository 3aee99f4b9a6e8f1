import { BlockNoteEditor } from "@blocknote/core";
import { Fragment, type Node as PmNode } from "@tiptap/pm/model";
import type { EditorState, Plugin } from "@tiptap/pm/state";
import type { DecorationSet } from "@tiptap/pm/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageSchema, type PageEditorInstance } from "./schema";
import { editsTextOnly } from "./textEdits";

function editorWith(blocks: object[]): PageEditorInstance {
  const editor = BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never }) as PageEditorInstance;
  // The blocks' own plugins (the numbering among them) run once the editor is mounted.
  editor.mount(document.body.appendChild(document.createElement("div")));
  return editor;
}

/** Position of the text of a block, `offset` characters in. */
function textPos(doc: PmNode, blockId: string, offset: number): number {
  let start = -1;
  doc.descendants((node, pos) => {
    if (start === -1 && node.type.name === "blockContainer" && node.attrs.id === blockId) start = pos + 2;
    return start === -1;
  });
  return start + offset;
}

/** The numbers drawn beside the numbered list items, by block id, as the numbering plugin holds them. */
function numbering(state: EditorState): Plugin | undefined {
  return state.plugins.find((candidate) => (candidate as unknown as { key: string }).key.startsWith("numbered-list-indexing"));
}

function numbers(state: EditorState): Record<string, string> {
  const decorations = numbering(state)?.getState(state) as { decorations: DecorationSet } | undefined;
  const out: Record<string, string> = {};
  for (const decoration of decorations?.decorations.find() ?? []) {
    const container = state.doc.resolve(decoration.from).parent;
    out[String(container.attrs.id)] = (decoration as unknown as { type: { attrs: Record<string, string> } }).type.attrs["data-index"]!;
  }
  return out;
}

const list = () => [
  { id: "h", type: "heading", content: "Steps" },
  { id: "n1", type: "numberedListItem", content: "first" },
  { id: "n2", type: "numberedListItem", content: "second" },
  { id: "p", type: "paragraph", content: "between" },
  { id: "n3", type: "numberedListItem", props: { start: 5 }, content: "fifth" },
  { id: "n4", type: "numberedListItem", content: "sixth" },
];

type Change = (editor: PageEditorInstance) => void;

const typeAt =
  (blockId: string, offset: number, text: string): Change =>
  (e) =>
    e.transact((tr) => tr.insertText(text, textPos(tr.doc, blockId, offset)));

const CHANGES: [string, boolean, Change][] = [
  ["typing into a paragraph", true, typeAt("p", 3, "xyz")],
  ["typing into a numbered item", true, typeAt("n2", 0, "very ")],
  ["deleting within a line", true, (e) => e.transact((tr) => tr.delete(textPos(tr.doc, "p", 1), textPos(tr.doc, "p", 4)))],
  [
    "making text bold",
    true,
    (e) => e.transact((tr) => tr.addMark(textPos(tr.doc, "h", 0), textPos(tr.doc, "h", 3), e.pmSchema.marks.bold!.create())),
  ],
  [
    "inserting a page link",
    true,
    (e) => (e.setTextCursorPosition("p", "end"), e.insertInlineContent([{ type: "pageLink", props: { pageId: "q", label: "Q" } }])),
  ],
  ["splitting a line", false, (e) => e.transact((tr) => tr.split(textPos(tr.doc, "n1", 2), 2))],
  ["deleting across two blocks", false, (e) => e.transact((tr) => tr.delete(textPos(tr.doc, "n2", 2), textPos(tr.doc, "p", 2)))],
  ["turning the paragraph into a numbered item", false, (e) => e.updateBlock("p", { type: "numberedListItem" })],
  ["changing where a list starts", false, (e) => e.updateBlock("n3", { props: { start: 2 } })],
  ["inserting a numbered item", false, (e) => e.insertBlocks([{ type: "numberedListItem", content: "new" }], "n1", "after")],
  ["removing a numbered item", false, (e) => e.removeBlocks(["n1"])],
  ["nesting an item", false, (e) => (e.setTextCursorPosition("n2", "start"), e.nestBlock())],
];

describe("edits of text only", () => {
  it.each(CHANGES)("%s: %s", (_, textOnly, change) => {
    const editor = editorWith(list());
    let result: boolean | undefined;
    editor.transact((tr) => {
      change(editor);
      result = editsTextOnly(tr);
    });
    expect(result).toBe(textOnly);
  });
});

describe("the numbered list's numbers", () => {
  it("start out counting each run of items from its start", () => {
    expect(numbers(editorWith(list()).prosemirrorState)).toEqual({ n1: "1", n2: "2", n3: "5", n4: "6" });
  });

  // Each change comes after typing in the list, so the numbers a text edit merely carried along
  // must still be right for the structural change that follows.
  it.each(CHANGES)("after typing and then %s are those of the page drawn afresh", (_, _textOnly, change) => {
    const editor = editorWith(list());
    typeAt("n1", 1, "ab")(editor);
    change(editor);
    typeAt("n4", 0, "c")(editor);
    const fresh = editorWith(editor.document as object[]);
    expect(numbers(editor.prosemirrorState)).toEqual(numbers(fresh.prosemirrorState));
  });
});

describe("typing on a long page", () => {
  afterEach(() => vi.restoreAllMocks());

  it("numbers the list looking at the blocks around the edit, not at every block of the page", () => {
    const blocks = Array.from({ length: 400 }, (_, i) => ({
      id: `b${i}`,
      type: i % 3 === 0 ? "numberedListItem" : "paragraph",
      content: `line ${i}`,
    }));
    const state = editorWith(blocks).prosemirrorState;
    const tr = state.tr.insertText("x", textPos(state.doc, "b200", 2));
    const next = state.apply(tr);
    const plugin = numbering(state)!;
    const walk = Fragment.prototype.nodesBetween;
    const visited = new Set<PmNode>();
    vi.spyOn(Fragment.prototype, "nodesBetween").mockImplementation(function (this: Fragment, from, to, f, ...rest) {
      return walk.call(this, from, to, (node, ...args) => (node.type.name === "blockContainer" && visited.add(node), f(node, ...args)), ...rest);
    });
    const value = plugin.spec.state!.apply.call(plugin, tr, plugin.getState(state), state, next) as { decorations: DecorationSet };
    vi.restoreAllMocks();
    expect(visited.size).toBeLessThan(blocks.length / 4);
    expect(value.decorations.find().length).toBe(numbering(next)!.getState(next).decorations.find().length);
  });
});
