// Real PDFs through the import, measured (bench/run_pdf_import.sh). FV_PDFS names the files, separated by ":":
//   cd ui && FV_PDFS=a.pdf:b.pdf npx vitest run --config bench/fidelity/vitest.config.ts bench/fidelity/realPdfs.fidelity.ts
//
// For each file:
//   - text similarity against `pdftotext -layout` (poppler-utils; skipped with a note when it is
//     not installed) and, when an HTML rendering of the same document lies beside the PDF
//     (same name, ".html"), against that HTML's text too. Both are word-sequence similarities:
//     the texts are NFKC-normalised and cut at white space, and the similarity is
//     1 − D / (N + M) over the word lists (D the insert/delete edit distance, similarity.ts).
//     pdftotext keeps running headers and page numbers in its text, the HTML has none: dropping
//     them costs a little against the first and gains against the second.
//   - structure counts: blocks, headings, list items, paragraphs, and stray lines — blocks whose
//     whole text is a running header, footer or page number (numbers aside).
//     Those lines are found in pdftotext's pages, independently of the import: the first and last
//     non-empty line of each page whose text (numbers aside) recurs so on three or more pages, and
//     any such line that is only a number. The document's first block is not counted (a title
//     may repeat the running head).
// Then the usual look at a few headings, paragraphs and items.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { it } from "vitest";
import { inlineText, type Block } from "../../editor/document";
import { pdfToBlocks, providePdfLibrary } from "../../editor/import/pdfToBlocks";
import { editDistance } from "./similarity";

const words = (text: string) => text.normalize("NFKC").split(/\s+/).filter(Boolean);

function wordSimilarity(reference: string, actual: string): number {
  const a = words(reference);
  const b = words(actual);
  return a.length + b.length === 0 ? 1 : 1 - editDistance(a, b) / (a.length + b.length);
}

function pdftotext(path: string): string | null {
  const result = spawnSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8", maxBuffer: 1 << 28 });
  return result.status === 0 ? result.stdout : null;
}

function htmlText(path: string): string {
  const document = new DOMParser().parseFromString(readFileSync(path, "utf8"), "text/html");
  for (const element of document.querySelectorAll("script, style, head")) element.remove();
  return document.body.textContent ?? "";
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();
const furnitureKey = (text: string) => (/^[ivxlcdm]+$/i.test(text) ? "#" : text.replace(/\d+/g, "#"));

/** Running heads, feet and page numbers as pdftotext's pages show them. */
function furniture(layout: string): Set<string> {
  const pages = new Map<string, Set<number>>();
  layout.split("\f").forEach((page, index) => {
    const lines = page.split("\n").map(collapse).filter(Boolean);
    for (const line of new Set([lines[0], lines.at(-1)])) {
      if (line === undefined) continue;
      const key = furnitureKey(line);
      pages.set(key, (pages.get(key) ?? new Set()).add(index));
    }
  });
  return new Set([...pages].filter(([, seen]) => seen.size >= 3).map(([key]) => key));
}

function strayLines(blocks: readonly Block[], keys: ReadonlySet<string>): number {
  return blocks.slice(1).filter((block) => keys.has(furnitureKey(collapse(inlineText(block.content))))).length;
}

function counts(blocks: readonly Block[]) {
  const byType: Record<string, number> = {};
  for (const block of blocks) {
    const key = block.type === "heading" ? `h${String(block.props?.level)}` : block.type;
    byType[key] = (byType[key] ?? 0) + 1;
  }
  return {
    blocks: blocks.length,
    headings: blocks.filter((block) => block.type === "heading").length,
    listItems: blocks.filter((block) => block.type.endsWith("ListItem")).length,
    paragraphs: byType.paragraph ?? 0,
    byType,
  };
}

it("real PDFs", async () => {
  providePdfLibrary(pdfjs);
  for (const path of (process.env.FV_PDFS ?? "").split(":").filter(Boolean)) {
    const started = performance.now();
    const blocks = await pdfToBlocks(new Uint8Array(readFileSync(path)));
    const elapsed = performance.now() - started;
    const text = blocks.map((block) => inlineText(block.content)).join("\n");
    const name = path.split("/").at(-1);
    const layout = pdftotext(path);
    const html = path.replace(/\.pdf$/i, ".html");
    const figures = {
      ...counts(blocks),
      stray: layout === null ? "no pdftotext" : strayLines(blocks, furniture(layout)),
      vsPdftotext: layout === null ? "no pdftotext" : wordSimilarity(layout, text).toFixed(4),
      vsHtml: existsSync(html) ? wordSimilarity(htmlText(html), text).toFixed(4) : "no html",
      ms: Math.round(elapsed),
    };
    console.log(`${name}: ${JSON.stringify(figures)}`);
    const headings = blocks.filter((block) => block.type === "heading").slice(0, 8);
    console.log("  headings:", headings.map((block) => `h${String(block.props?.level)} ${inlineText(block.content)}`).join(" | "));
    const sample = blocks.filter((block) => block.type === "paragraph").slice(3, 5);
    for (const block of sample) console.log("  paragraph:", inlineText(block.content).slice(0, 200));
    const items = blocks.filter((block) => block.type.endsWith("ListItem")).slice(0, 4);
    for (const block of items) console.log(`  ${block.type}:`, inlineText(block.content).slice(0, 100));
  }
});
