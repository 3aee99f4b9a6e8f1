import { BlockNoteEditor } from "@blocknote/core";
import { TextSelection } from "@tiptap/pm/state";
import { describe, expect, it } from "vitest";
import {
  codeBlockPositions,
  codeLineNumbers,
  continueBelowLastBlock,
  hintCaretLine,
  insertPageLink,
  leaveLastCodeBlock,
  leavesCodeAlone,
  pageLinkSpace,
  tableKeys,
} from "./extensions";
import { pageSchema, type PageEditorInstance } from "./schema";

function editorWith(blocks: object[], ids: ReadonlySet<string> = new Set()) {
  return BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never, extensions: [codeLineNumbers({ ids })] });
}

/** Puts the caret `offset` characters into the text of a block. */
function caretIn(editor: ReturnType<typeof editorWith>, blockId: string, offset: number) {
  editor.transact((tr) => {
    let start = -1;
    tr.doc.descendants((node, pos) => {
      if (start === -1 && node.type.name === "blockContainer" && node.attrs.id === blockId) start = pos + 2;
      return start === -1;
    });
    tr.setSelection(TextSelection.create(tr.doc, start + offset));
  });
}

describe("the hint's drawn caret", () => {
  it.each([
    ["an empty hint", "", 0, 0],
    ["an empty last line", "abc\n", 4, 1],
    ["an empty line between lines", "a\n\nb", 2, 1],
    ["the second of two empty last lines", "a\n\n", 3, 2],
  ])("stands in on %s", (_, text, offset, line) => {
    const editor = editorWith([{ id: "h", type: "hint", content: text }]);
    caretIn(editor, "h", offset);
    expect(hintCaretLine(editor.prosemirrorState)?.line).toBe(line);
  });

  it.each([
    ["inside a line of text", "abc", 2],
    ["at the end of a line with text", "abc\nde", 6],
  ])("is not needed %s", (_, text, offset) => {
    const editor = editorWith([{ id: "h", type: "hint", content: text }]);
    caretIn(editor, "h", offset);
    expect(hintCaretLine(editor.prosemirrorState)).toBeUndefined();
  });
});

describe("code-line-numbers", () => {
  it("follows typing elsewhere and notices a code block that appears", () => {
    const editor = editorWith(
      [
        { id: "p", type: "paragraph", content: "text" },
        { id: "c", type: "codeBlock", content: "x" },
      ],
      new Set(["c"]),
    );
    // The extension's plugins run once the editor is mounted.
    editor.mount(document.body.appendChild(document.createElement("div")));
    const before = codeBlockPositions(editor.prosemirrorState);
    expect(before).toHaveLength(1);
    caretIn(editor, "p", 4);
    editor.insertInlineContent("more");
    const after = codeBlockPositions(editor.prosemirrorState);
    expect(after).toEqual([before[0]! + 4]);
    expect(editor.prosemirrorState.doc.nodeAt(after[0]!)?.attrs.id).toBe("c");
    editor.updateBlock("p", { type: "codeBlock" });
    expect(codeBlockPositions(editor.prosemirrorState)).toHaveLength(2);
    const dom = editor.prosemirrorView!.dom;
    expect(dom.querySelectorAll('[data-content-type="codeBlock"][spellcheck="false"]')).toHaveLength(2);
    expect([...dom.querySelectorAll(".fv-linenums")].map((el) => el.closest("[data-id]")?.getAttribute("data-id"))).toEqual(["c"]);
  });
});

describe("which changes leave the code blocks alone", () => {
  const page = () =>
    editorWith([
      { id: "p", type: "paragraph", content: "text" },
      { id: "c", type: "codeBlock", props: { language: "javascript" }, content: "let x" },
    ]);
  type Editor = ReturnType<typeof page>;

  it.each<[string, boolean, (editor: Editor) => void]>([
    ["typing in a paragraph", true, (e) => (caretIn(e, "p", 4), e.insertInlineContent("more"))],
    ["making paragraph text bold", true, (e) => e.transact((tr) => tr.addMark(3, 5, e.pmSchema.marks.bold!.create()))],
    ["typing in the code block", false, (e) => (caretIn(e, "c", 5), e.insertInlineContent("y"))],
    ["changing the code block's language", false, (e) => e.updateBlock("c", { props: { language: "python" } })],
    ["turning the paragraph into a code block", false, (e) => e.updateBlock("p", { type: "codeBlock" })],
    ["removing the code block", false, (e) => e.removeBlocks(["c"])],
    ["inserting a code block", false, (e) => e.insertBlocks([{ type: "codeBlock", content: "z" }], "p", "after")],
  ])("%s: %s", (_, alone, change) => {
    const editor = page();
    let result: boolean | undefined;
    editor.transact((tr) => {
      change(editor);
      result = leavesCodeAlone(tr);
    });
    expect(result).toBe(alone);
  });
});

describe('a page link from the "@" menu', () => {
  /** Types text the way the view hands it on: to the handlers first, else as a plain insertion. */
  function type(editor: PageEditorInstance, text: string) {
    const view = editor.prosemirrorView!;
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(text, from, to);
    if (!view.someProp("handleTextInput", (handle) => handle(view, from, to, text, insert))) view.dispatch(insert());
  }
  const paragraphText = (editor: PageEditorInstance) =>
    (editor.document[0]!.content as { type: string; text?: string }[]).map((item) => item.text ?? `[${item.type}]`).join("");

  function linkedEditor() {
    const editor = BlockNoteEditor.create({
      schema: pageSchema,
      initialContent: [{ id: "p", type: "paragraph", content: "see" }] as never,
      extensions: [pageLinkSpace],
    });
    editor.mount(document.body.appendChild(document.createElement("div")));
    editor.setTextCursorPosition("p", "end");
    type(editor, " ");
    insertPageLink(editor, "q", "Q");
    return editor;
  }

  it.each([
    ["a space then a word", [" ", "next"], "see [pageLink] next"],
    ["a word straight away", ["next"], "see [pageLink] next"],
    ["two spaces", [" ", " "], "see [pageLink]  "],
  ])("followed by %s has as many spaces after it as were typed", (_, typed, expected) => {
    const editor = linkedEditor();
    for (const text of typed) type(editor, text);
    expect(paragraphText(editor)).toBe(expected);
  });

  it("takes a space typed after the caret has moved away and back", () => {
    const editor = linkedEditor();
    editor.setTextCursorPosition("p", "start");
    editor.setTextCursorPosition("p", "end");
    type(editor, " ");
    expect(paragraphText(editor)).toBe("see [pageLink]  ");
  });
});

describe("carrying on below the page's last block", () => {
  function mounted(blocks: object[]) {
    const editor = BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never, extensions: [leaveLastCodeBlock] });
    editor.mount(document.body.appendChild(document.createElement("div")));
    return editor;
  }
  const shape = (editor: PageEditorInstance) => editor.document.map((block) => block.type);
  const caretBlock = (editor: PageEditorInstance) => editor.getTextCursorPosition().block;
  const pressDown = (editor: PageEditorInstance) =>
    editor.prosemirrorView!.dom.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true, cancelable: true }));

  it.each([
    ["a chart", { id: "v", type: "chart" }, ["paragraph", "chart", "paragraph"]],
    ["a diagram", { id: "v", type: "diagram" }, ["paragraph", "diagram", "paragraph"]],
    ["a code block", { id: "v", type: "codeBlock", content: "x" }, ["paragraph", "codeBlock", "paragraph"]],
    ["a paragraph with text", { id: "v", type: "paragraph", content: "end" }, ["paragraph", "paragraph"]],
    ["an empty paragraph", { id: "v", type: "paragraph" }, ["paragraph", "paragraph"]],
  ])("a click under %s puts the caret in a paragraph at the end", (_, last, after) => {
    const editor = mounted([{ id: "p", type: "paragraph", content: "top" }, last]);
    continueBelowLastBlock(editor);
    expect(shape(editor)).toEqual(after);
    const caret = caretBlock(editor);
    expect(caret.type).toBe("paragraph");
    expect(caret.id).toBe(editor.document[editor.document.length - 1]!.id);
  });

  it("Down on the last line of a code block that ends the page opens a paragraph below it", () => {
    const editor = mounted([{ id: "c", type: "codeBlock", content: "a\nb" }]);
    caretIn(editor, "c", 1);
    pressDown(editor);
    expect(shape(editor)).toEqual(["codeBlock"]);
    caretIn(editor, "c", 3);
    pressDown(editor);
    expect(shape(editor)).toEqual(["codeBlock", "paragraph"]);
    expect(caretBlock(editor).type).toBe("paragraph");
  });

  it("Down in a code block with a block after it is left to the editor", () => {
    const editor = mounted([
      { id: "c", type: "codeBlock", content: "a" },
      { id: "p", type: "paragraph", content: "after" },
    ]);
    caretIn(editor, "c", 1);
    pressDown(editor);
    expect(shape(editor)).toEqual(["codeBlock", "paragraph"]);
  });
});

describe("keys in a table", () => {
  const table = (id: string, rows: string[][]) => ({ id, type: "table", content: { type: "tableContent", rows: rows.map((cells) => ({ cells })) } });
  function mounted(blocks: object[]) {
    const editor = BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never, extensions: [tableKeys] });
    editor.mount(document.body.appendChild(document.createElement("div")));
    return editor;
  }
  /** Puts the caret at the end of the text of a cell, counted across rows. */
  function caretInCell(editor: PageEditorInstance, cell: number) {
    editor.transact((tr) => {
      const ends: number[] = [];
      tr.doc.descendants((node, pos) => {
        if (node.type.name === "tableParagraph") ends.push(pos + 1 + node.content.size);
        return true;
      });
      tr.setSelection(TextSelection.create(tr.doc, ends[cell]!));
    });
  }
  const press = (editor: PageEditorInstance, key: string, init: KeyboardEventInit = {}) =>
    editor.prosemirrorView!.dom.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));
  const rows = (editor: PageEditorInstance, id: string) =>
    (editor.getBlock(id)!.content as unknown as { rows: { cells: { content: { text: string }[] }[] }[] }).rows.map((row) =>
      row.cells.map((cell) => cell.content.map((run) => run.text).join("")),
    );
  const shape = (editor: PageEditorInstance) => editor.document.map((block) => block.type);
  const caretParent = (editor: PageEditorInstance) => editor.prosemirrorState.selection.$head.parent;

  it("Tab in the last cell adds a row and goes into its first cell; elsewhere it goes to the next cell", () => {
    const editor = mounted([
      table("t", [
        ["a", "b"],
        ["c", "d"],
      ]),
      { id: "p", type: "paragraph", content: "after" },
    ]);
    caretInCell(editor, 1);
    press(editor, "Tab");
    expect(rows(editor, "t")).toHaveLength(2);
    caretInCell(editor, 3);
    press(editor, "Tab");
    expect(rows(editor, "t")).toEqual([
      ["a", "b"],
      ["c", "d"],
      ["", ""],
    ]);
    const caret = editor.prosemirrorState.selection;
    expect(caret.empty).toBe(true);
    expect(caret.$head.parent.type.name).toBe("tableParagraph");
    editor.insertInlineContent("e");
    expect(rows(editor, "t")[2]).toEqual(["e", ""]);
    expect(shape(editor)).toEqual(["table", "paragraph"]);
  });

  it.each([
    ["Down", "ArrowDown", {}],
    ["Ctrl+End", "End", { ctrlKey: true }],
  ])("%s in a table that ends the page goes on into a new paragraph below it", (_, key, init) => {
    const editor = mounted([
      { id: "p", type: "paragraph", content: "top" },
      table("t", [
        ["a", "b"],
        ["c", "d"],
      ]),
    ]);
    caretInCell(editor, 3);
    press(editor, key, init);
    expect(shape(editor)).toEqual(["paragraph", "table", "paragraph"]);
    expect(editor.getTextCursorPosition().block.id).toBe(editor.document[2]!.id);
    expect(caretParent(editor).type.name).toBe("paragraph");
    // Coming back up into the table and going down again takes the same paragraph, not another.
    caretInCell(editor, 3);
    press(editor, key, init);
    expect(shape(editor)).toEqual(["paragraph", "table", "paragraph"]);
  });

  it("Down in the table's upper row, or in a table with blocks below, is left to the editor", () => {
    const editor = mounted([
      table("t", [
        ["a", "b"],
        ["c", "d"],
      ]),
    ]);
    caretInCell(editor, 0);
    press(editor, "ArrowDown");
    expect(shape(editor)).toEqual(["table"]);
    const below = mounted([table("t", [["a"]]), { id: "p", type: "paragraph", content: "after" }]);
    caretInCell(below, 0);
    press(below, "ArrowDown");
    press(below, "End", { ctrlKey: true });
    expect(shape(below)).toEqual(["table", "paragraph"]);
  });
});
