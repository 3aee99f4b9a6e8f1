// Word and PDF files imported as pages, as the user then sees them in the editor:
// nested bullets, code blocks and table header rows from Word; PDF text without
// its running heads and page numbers, with wrapped list items whole and the
// spaces around words set in a monospace font kept.

import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { writeDocx } from "../../../ui/editor/import/testing/docxWriter";
import {
  writePdf,
  type PdfTextLine,
} from "../../../ui/editor/import/testing/pdfWriter";
import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import {
  openWorkspace,
  page,
  scratchWorkspaces,
  storedPage,
  type TreeNode as Node,
} from "../harness/workspacePages";
import { text, type Doc } from "./editorPage";

const workspaces = scratchWorkspaces("office");
const scratch = workspaces.folder();

const manifest = (dir: string) =>
  JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8")) as {
    pages: Node[];
  };

// Body lines long enough to reach the right margin.
const FULL =
  "This body line runs all the way across the page to the right margin of the";

/** A page of the PDF: a running head, lines at a 14 pt pitch, and a page number at the foot. */
function pdfPage(number: string, lines: Partial<PdfTextLine>[]): PdfTextLine[] {
  let y = 720;
  return [
    { text: "Field Guide", x: 250, y: 760, size: 8 },
    ...lines.map((line) => ({
      text: "",
      x: 72,
      size: 10,
      ...line,
      y: (y -= 14),
    })),
    { text: number, x: 300, y: 40, size: 8 },
  ];
}

describe(`Word and PDF import (${engine})`, () => {
  let app: App;

  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  /** Imports the file as one new page and returns its stored document once written. */
  async function importFile(dir: string, path: string): Promise<Doc> {
    await openWorkspace(app, dir);
    await app.answerDialog(path);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-import-file"]');
    await app.click('[data-testid="md-option-single"]');
    const id = await until(
      "the new page in the manifest",
      () => manifest(dir).pages.find((node) => node.id !== "a")?.id,
    );
    return until("the new page written", () => {
      const doc = storedPage<Doc>(dir, id);
      return doc && doc.length > 0 ? doc : undefined;
    });
  }

  /** What the editor shows: each block's type and text, and how deep it is nested. */
  const shown = () =>
    app.session.execute<[string, string, number][]>(
      `return [...document.querySelectorAll('.bn-editor .bn-block-content')].map((element) => [
         element.getAttribute("data-content-type"),
         element.textContent,
         element.closest(".bn-block-group").parentElement.closest(".bn-block-group") ? 1 : 0,
       ])`,
    );

  it("shows a .docx's second-level bullet nested, its command lines as one code block and its table's first row as the header", async () => {
    const dir = workspaces.write([page("a")], { a: [] });
    const path = join(scratch, "Setup notes.docx");
    writeFileSync(
      path,
      writeDocx([
        { text: "Steps", style: "ListBullet" },
        { text: "install the tools", style: "ListBullet2" },
        { text: "ls -la /tmp", font: "Courier New" },
        { text: "make all", font: "Consolas" },
        {
          rows: [
            ["Name", "Value"],
            ["jobs", "3"],
          ],
          boldFirstRow: true,
        },
      ]),
    );
    const doc = await importFile(dir, path);
    expect(doc.map((block) => block.type)).toEqual([
      "bulletListItem",
      "codeBlock",
      "table",
    ]);
    expect(doc[0]!.children!.map(text)).toEqual(["install the tools"]);
    expect(text(doc[1])).toBe("ls -la /tmp\nmake all");

    await until("the imported page in the editor", async () =>
      (await shown()).length >= 3 ? true : undefined,
    );
    const blocks = await shown();
    expect(blocks.slice(0, 3)).toEqual([
      ["bulletListItem", "Steps", 0],
      ["bulletListItem", "install the tools", 1],
      ["codeBlock", "ls -la /tmp\nmake all", 0],
    ]);
    expect(
      await app.session.execute<string[]>(
        `return [...document.querySelectorAll('.bn-editor table th')].map((cell) => cell.textContent)`,
      ),
    ).toEqual(["Name", "Value"]);
  });

  it("shows a PDF's text without running heads and page numbers, with a wrapped item whole and monospace words spaced", async () => {
    const dir = workspaces.write([page("a")], { a: [] });
    const path = join(scratch, "Field Guide.pdf");
    writeFileSync(
      path,
      writePdf([
        pdfPage("1", [{ text: FULL }, { text: "The requirements:" }]),
        pdfPage("2", [
          {
            text: "• Applications must be able to extend the database in any way when they are",
          },
          {
            text: "installed, adding both new rules and new information.",
            x: 82,
          },
          { text: FULL },
        ]),
        [
          ...pdfPage("3", [{ text: FULL }]),
          { text: "magic", x: 72, y: 600, size: 9, mono: true },
          {
            text: "elements contain a list of rules.",
            x: 100.8,
            y: 600,
            size: 10,
          },
        ],
      ]),
    );
    const doc = await importFile(dir, path);
    const texts = doc.map((block) => [
      block.type,
      typeof block.content === "string" ? block.content : text(block),
    ]);
    expect(texts).toEqual([
      ["paragraph", `${FULL} The requirements:`],
      [
        "bulletListItem",
        "Applications must be able to extend the database in any way when they are installed, adding both new rules and new information.",
      ],
      ["paragraph", FULL],
      ["paragraph", FULL],
      ["paragraph", "magic elements contain a list of rules."],
    ]);

    await until("the imported page in the editor", async () =>
      (await shown()).length >= 5 ? true : undefined,
    );
    const blocks = (await shown()).map(([type, content]) => [type, content]);
    expect(blocks).toEqual(texts);
  });
});
