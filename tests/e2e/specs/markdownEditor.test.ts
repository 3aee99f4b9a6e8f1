// Markdown paste and dropped documents in the page editor, on a page of a workspace
// (with the paste setting at its default, "ask").

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { writeDocx } from "../../../ui/editor/import/testing/docxWriter";
import { writePdf } from "../../../ui/editor/import/testing/pdfWriter";
import { App } from "../harness/app";
import { editorPage, text, type Doc } from "./editorPage";

let app: App;
const page = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

/** Pastes clipboard contents into the block holding the caret, as the browser would. */
async function paste(data: Record<string, string>) {
  await app.session.execute(
    `const transfer = new DataTransfer();
     for (const [type, value] of Object.entries(arguments[0])) transfer.setData(type, value);
     document.querySelector(".bn-editor").dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
    data,
  );
}

/** Drops files (name and text) on the editor. */
async function drop(files: [string, string, string][]) {
  await app.session.execute(
    `const transfer = new DataTransfer();
     for (const [name, type, body] of arguments[0]) transfer.items.add(new File([body], name, { type }));
     const target = document.querySelector(".bn-editor");
     target.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
     target.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));`,
    files,
  );
}

const types = (doc: Doc) => doc.map((block) => block.type);

describe("Markdown in the page editor", () => {
  it("asks about Markdown-looking pasted text and converts it on Markdown, replacing the empty block", async () => {
    await page.openEditor({ "page-one": [{ id: "h", type: "heading", content: "Title" }, { id: "empty", type: "paragraph" }] });
    await app.click('[data-id="empty"] .bn-inline-content');
    await paste({ "text/plain": "Run `make all`\n\n* one\n* two" });
    await app.waitForText('[data-testid="paste-prompt"]', /looks like Markdown/);
    await app.click('[data-testid="paste-markdown"]');
    const doc = await page.savedDoc("page-one", (d) => d.length === 4);
    expect(types(doc)).toEqual(["heading", "paragraph", "bulletListItem", "bulletListItem"]);
    expect(doc[1]!.content).toContainEqual({ type: "text", text: "make all", styles: { code: true } });
  });

  it("pastes plain lines on Plain text, and Escape pastes nothing", async () => {
    await page.openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "Keep" }] });
    await page.caretAtEnd("p");
    await paste({ "text/plain": "# Not a heading\nsecond" });
    await app.click('[data-testid="paste-plain"]');
    const doc = await page.savedDoc("page-one", (d) => d.length === 3);
    expect(doc.map(text)).toEqual(["Keep", "# Not a heading", "second"]);

    await page.caretAtEnd("p");
    await paste({ "text/plain": "# Again" });
    await app.element('[data-testid="paste-prompt"]');
    await page.keys("\uE00C");
    expect(await app.session.execute<number>(`return document.querySelectorAll('[data-testid="paste-prompt"]').length`)).toBe(0);
  });

  it("appends a dropped Markdown file and ignores an image dropped with it", async () => {
    await page.openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "Existing" }] });
    await drop([
      ["notes.md", "text/markdown", '## Notes\n\n{% hint style="warning" %}\nCareful\n{% endhint %}'],
      ["photo.png", "image/png", "not really a picture"],
    ]);
    const doc = await page.savedDoc("page-one", (d) => d.length === 3);
    expect(types(doc)).toEqual(["paragraph", "heading", "hint"]);
    expect(doc[2]).toMatchObject({ props: { style: "warning" } });
  });

  it.each([
    ["Report.PDF", () => writePdf([[{ text: "Introduction", x: 72, y: 700, size: 20 }, { text: "Body text here.", x: 72, y: 670, size: 10 }]])],
    ["Letter.docx", () => writeDocx([{ style: "Title", text: "Introduction" }, { text: "Body text here." }])],
  ])("imports %s here, replacing the empty cursor block", async (name, write) => {
    const path = join(app.home.path, name);
    writeFileSync(path, write());
    await page.openEditor({
      "page-one": [
        { id: "a", type: "paragraph", content: "first" },
        { id: "empty", type: "paragraph" },
        { id: "z", type: "paragraph", content: "last" },
      ],
    });
    const target = await app.element('[data-id="empty"] .bn-inline-content');
    await app.rightClick(target);
    await page.releaseInput();
    await app.answerDialog(path);
    await app.click('[data-testid="ctx-import-here"]');
    const doc = await page.savedDoc("page-one", (d) => d.length === 4);
    expect(doc.map((block) => [block.type, block.type === "heading" ? block.props?.level : undefined])).toEqual([
      ["paragraph", undefined],
      ["heading", 1],
      ["paragraph", undefined],
      ["paragraph", undefined],
    ]);
    expect(doc.map((block) => (typeof block.content === "string" ? block.content : text(block)))).toEqual([
      "first",
      "Introduction",
      "Body text here.",
      "last",
    ]);
  });
});
