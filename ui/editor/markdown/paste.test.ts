import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { inlineText } from "../document";
import { pageSchema, type PageEditorInstance } from "../schema";
import { insertAtBlock, plainLineBlocks } from "./insertAtBlock";
import { pasteAsMarkdown, pasteAsPlain, reportPaste, setPasteReport, type PasteOutcome } from "./markdownPaste";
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

describe("pasting Markdown the editor must hold", () => {
  const editorWith = (blocks: object[]) => BlockNoteEditor.create({ schema: pageSchema, initialContent: blocks as never }) as PageEditorInstance;

  it.each<[string, string, unknown[]]>([
    [
      "inline code inside link text",
      "See [the `foo()` docs](https://example.com)",
      [
        { type: "text", text: "See ", styles: {} },
        {
          type: "link",
          href: "https://example.com",
          content: [
            { type: "text", text: "the ", styles: {} },
            { type: "text", text: "foo()", styles: { code: true } },
            { type: "text", text: " docs", styles: {} },
          ],
        },
      ],
    ],
    [
      "a contents entry whose whole text is code",
      "* [`Intl` and friends](#intl)",
      [
        {
          type: "link",
          href: "#intl",
          content: [
            { type: "text", text: "Intl", styles: { code: true } },
            { type: "text", text: " and friends", styles: {} },
          ],
        },
      ],
    ],
    [
      "bold and struck code",
      "**`a`** ~~`b`~~ *[`c`](https://example.com)*",
      [
        { type: "text", text: "a", styles: { bold: true, code: true } },
        { type: "text", text: " ", styles: {} },
        { type: "text", text: "b", styles: { strike: true, code: true } },
        { type: "text", text: " ", styles: {} },
        { type: "link", href: "https://example.com", content: [{ type: "text", text: "c", styles: { italic: true, code: true } }] },
      ],
    ],
  ])("%s goes in as written", async (_name, markdown, content) => {
    const editor = editorWith([{ id: "a", type: "paragraph" }]);
    const changes = await pasteAsMarkdown(editor, markdown, "a");
    expect(changes).toEqual([]);
    expect(editor.document[0]!.content).toEqual(content);
  });

  it("reports a paste that fails, whether it throws or rejects", async () => {
    const editor = editorWith([{ id: "a", type: "paragraph" }]);
    const outcomes: PasteOutcome[] = [];
    setPasteReport(editor, (outcome) => outcomes.push(outcome));
    reportPaste(editor, () => {
      throw new Error("no room");
    });
    reportPaste(editor, () => Promise.reject(new Error("too late")));
    reportPaste(editor, () => pasteAsPlain(editor, "fine", "a"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const told = outcomes.map((outcome) => ("error" in outcome ? (outcome.error as Error).message : `changes: ${outcome.changes.length}`));
    expect(told.sort()).toEqual(["changes: 0", "no room", "too late"]);
  });
});
