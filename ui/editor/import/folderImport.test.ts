import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { beforeAll, describe, expect, it } from "vitest";
import { inlineText } from "../document";
import type { ImportNode } from "../markdown/importTree";
import { titleFromPath } from "./documentFile";
import { buildFolderImportTree, type MdEntry } from "./folderImport";
import { DOT_PNG, writeDocx } from "./testing/docxWriter";
import { providePdfLibrary } from "./pdfToBlocks";
import { writePdf } from "./testing/pdfWriter";

beforeAll(() => providePdfLibrary(pdfjs));

const file = (name: string, content: string, kind = "md"): MdEntry => ({ name, is_dir: false, kind, content, children: [] });
const folder = (name: string, children: MdEntry[]): MdEntry => ({ name, is_dir: true, kind: "md", content: "", children });
const base64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));

describe("buildFolderImportTree", () => {
  it("makes a folder with index.md a page and one without an index a folder node, keeping entry order", async () => {
    const tree = await buildFolderImportTree([
      folder("Guide", [file("Setup.md", "# Setting up\n\nsteps"), file("INDEX.markdown", "Welcome")]),
      folder("Loose", [file("a.MD", "a"), folder("Empty", [])]),
      file("Top.markdown", "top"),
    ]);
    const shape = (nodes: ImportNode[]): unknown[] =>
      nodes.map((node) => [node.title, node.kind, ...(node.children.length ? [shape(node.children)] : [])]);
    expect(shape(tree.roots)).toEqual([
      ["Guide", "page", [["Setup", "page"]]],
      [
        "Loose",
        "folder",
        [
          ["a", "page"],
          ["Empty", "folder"],
        ],
      ],
      ["Top", "page"],
    ]);
    // One save per page, parents before children, in tree order; folders have none.
    const pageIds = (nodes: ImportNode[]): string[] =>
      nodes.flatMap((node) => [...(node.kind === "page" ? [node.id] : []), ...pageIds(node.children)]);
    expect(tree.saves.map((save) => save.id)).toEqual(pageIds(tree.roots));
    expect(tree.saves.map((save) => [save.title, inlineText(save.blocks[0]?.content)])).toEqual([
      ["Guide", "Welcome"],
      ["Setup", "Setting up"],
      ["a", "a"],
      ["Top", "top"],
    ]);
  });

  it("decodes Word and PDF entries from Base64", async () => {
    const tree = await buildFolderImportTree([
      file("Letter.DOCX", base64(writeDocx([{ style: "Title", text: "Dear" }, { imagePng: DOT_PNG }])), "docx"),
      file("Scan.pdf", base64(writePdf([[{ text: "Hello PDF", x: 72, y: 700, size: 10 }]])), "pdf"),
    ]);
    expect(tree.saves.map((save) => [save.title, save.blocks[0]?.type, inlineText(save.blocks[0]?.content)])).toEqual([
      ["Letter", "heading", "Dear"],
      ["Scan", "paragraph", "Hello PDF"],
    ]);
  });
});

describe("titles of chosen files", () => {
  it.each([
    ["/home/u/Report.PDF", "Report"],
    ["C:\\docs\\notes.markdown", "notes"],
    ["/x/archive.tar.md", "archive.tar"],
    ["/x/", "Imported"],
    ["", "Imported"],
  ])("%j → %j", (path, title) => {
    expect(titleFromPath(path)).toBe(title);
  });
});
