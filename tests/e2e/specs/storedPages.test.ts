// Pages whose text mixes inline code with links and other styles, as Markdown writes
// them, and stored pages the editor cannot take as they are: they open, show what can
// be shown, say once what was adapted, and leave the file alone until the user edits.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { App } from "../harness/app";
import { editorPage, type Doc } from "./editorPage";

let app: App;
const page = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

const run = (text: string, styles: Record<string, unknown> = {}) => ({ type: "text", text, styles });
const codeLink = { type: "link", href: "https://example.com", content: [run("the "), run("foo()", { code: true }), run(" docs")] };

/** The inline items of every block, links included, as one list. */
const items = (doc: Doc) => doc.flatMap((block) => (Array.isArray(block.content) ? (block.content as unknown[]) : []));

async function paste(data: Record<string, string>) {
  await app.session.execute(
    `const transfer = new DataTransfer();
     for (const [type, value] of Object.entries(arguments[0])) transfer.setData(type, value);
     document.querySelector(".bn-editor").dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));`,
    data,
  );
}

/** How many pieces of inline code the page shows as (part of) the text of a link to `href`, whichever of the two is drawn outside. */
const linkCodeCount = (href = "https://example.com") =>
  app.session.execute<number>(
    `const link = 'a[href="' + arguments[0] + '"]';
     return [...document.querySelectorAll('[data-testid="page-column"] code')].filter((code) => code.closest(link) || code.querySelector(link)).length`,
    href,
  );

describe("pages with code in links and other styles", () => {
  it("opens a stored link whose text is code, and one with a style it does not know, without writing the file", async () => {
    await page.openEditor({
      "page-one": [
        { id: "h", type: "heading", content: "Contents" },
        { id: "p", type: "paragraph", content: [run("See "), codeLink] },
        { id: "q", type: "paragraph", content: [run("marked", { bold: true, highlight: true }), run(" and "), run("x", { bold: true, code: true })] },
      ],
    });
    await app.waitForText('[data-id="q"]', /marked and x/);
    expect(await linkCodeCount()).toBe(1);
    const bar = await app.waitForText('[data-testid="error-text"]', /adapted so that it can be shown/);
    expect(bar).toContain('"highlight"');
    const before = page.pageText("page-one");
    await new Promise((resolve) => setTimeout(resolve, 1500));
    expect(page.pageText("page-one")).toBe(before);

    // The first edit writes the page as shown: the code stays inside the link, the unknown style goes.
    await page.caretAtEnd("h");
    await page.keys("!");
    const doc = await page.savedDoc("page-one", (d) => JSON.stringify(d).includes("Contents!"));
    expect(items(doc)).toContainEqual(codeLink);
    expect(items(doc)).toContainEqual(run("marked", { bold: true }));
    expect(items(doc)).toContainEqual(run("x", { bold: true, code: true }));
  });

  it("pastes a Markdown line with code in its link text as a link holding code", async () => {
    await page.openEditor({ "page-one": [{ id: "h", type: "heading", content: "Title" }, { id: "empty", type: "paragraph" }] });
    await app.click('[data-id="empty"] .bn-inline-content');
    await paste({ "text/plain": "See [the `foo()` docs](https://example.com)" });
    await app.click('[data-testid="paste-markdown"]');
    const doc = await page.savedDoc("page-one", (d) => items(d).some((item) => (item as { type?: string }).type === "link"));
    expect(items(doc)).toEqual([run("Title"), run("See "), codeLink]);
    expect(await linkCodeCount()).toBe(1);
    expect(await app.session.execute<number>(`return document.querySelectorAll('[data-testid="error-bar"]').length`)).toBe(0);
  });

  it("imports a Markdown table of contents of code links into the page and shows it", async () => {
    const path = join(app.home.path, "contents.md");
    writeFileSync(path, "# Contents\n\n- [`Intl` objects](#intl)\n- [**`Temporal`**](#temporal)\n");
    await page.openEditor({ "page-one": [{ id: "empty", type: "paragraph" }] });
    const target = await app.element('[data-id="empty"] .bn-inline-content');
    await app.rightClick(target);
    await page.releaseInput();
    await app.answerDialog(path);
    await app.click('[data-testid="ctx-import-here"]');
    const doc = await page.savedDoc("page-one", (d) => d.length === 3);
    expect(items(doc)).toContainEqual({ type: "link", href: "#intl", content: [run("Intl", { code: true }), run(" objects")] });
    expect(items(doc)).toContainEqual({ type: "link", href: "#temporal", content: [run("Temporal", { bold: true, code: true })] });
    expect(await linkCodeCount("#intl")).toBe(1);
    expect(await linkCodeCount("#temporal")).toBe(1);
  });
});
