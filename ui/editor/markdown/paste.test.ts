import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { inlineText } from "../document";
import { pageSchema, type PageEditorInstance } from "../schema";
import { insertAtBlock, plainLineBlocks } from "./insertAtBlock";
import { pasteDecision, type PasteBehavior } from "./pasteDecision";

describe("pasteDecision", () => {
  const clip = (text: string, html = "", hasEditorBlocks = false) => ({ text, html, hasEditorBlocks });
  it.each<[string, ReturnType<typeof clip>, PasteBehavior, string]>([
    ["inline code asks", clip("Run `make all`"), "ask", "ask"],
    ["markdown setting converts", clip("# Title"), "markdown", "markdown"],
    ["plain with HTML gives lines", clip("# Title", "<h1>Title</h1>"), "plain", "plain"],
    ["plain without HTML is the standard paste", clip("# Title"), "plain", "standard"],
    ["ordinary text is the standard paste", clip("Just words."), "ask", "standard"],
    ["empty text is the standard paste", clip("", "<b>x</b>"), "ask", "standard"],
    ["the editor's own blocks", clip("* item", "", true), "ask", "standard"],
    ["the editor's own HTML", clip("* item", '<ul data-content-type="bulletListItem">'), "ask", "standard"],
    ["the editor's own blocks with a fence line", clip("```\ncode\n```", "", true), "ask", "ask"],
  ])("%s", (_name, clipboard, behavior, expected) => {
    expect(pasteDecision(clipboard, behavior)).toBe(expected);
  });
});

describe("insertAtBlock", () => {
  const editorWith = (blocks: object[]) => BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never }) as PageEditorInstance;
  const texts = (editor: PageEditorInstance) => editor.document.map((block) => inlineText(block.content));

  it("replaces an empty block and follows a non-empty one", () => {
    const editor = editorWith([
      { id: "a", type: "paragraph", content: "keep" },
      { id: "b", type: "paragraph" },
    ]);
    insertAtBlock(editor, plainLineBlocks("one\r\ntwo"), "b");
    expect(texts(editor)).toEqual(["keep", "one", "two"]);
    insertAtBlock(editor, plainLineBlocks("three"), "a");
    expect(texts(editor)).toEqual(["keep", "three", "one", "two"]);
  });

  it("inserts nothing for an empty result", () => {
    const editor = editorWith([{ id: "a", type: "paragraph" }]);
    insertAtBlock(editor, [], "a");
    expect(texts(editor)).toEqual([""]);
  });

  it("makes one paragraph per line, empty lines included", () => {
    expect(plainLineBlocks("a\n\rb").map((block) => block.content)).toEqual(["a", "", "b"]);
  });
});
