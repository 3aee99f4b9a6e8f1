// Real PDFs through the import, summarised: FV_PDFS names the files, separated by ":".
import { readFileSync } from "node:fs";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { it } from "vitest";
import { inlineText } from "../../editor/document";
import { pdfToBlocks, providePdfLibrary } from "../../editor/import/pdfToBlocks";

it("real PDFs", async () => {
  providePdfLibrary(pdfjs);
  for (const path of (process.env.FV_PDFS ?? "").split(":").filter(Boolean)) {
    const started = performance.now();
    const blocks = await pdfToBlocks(new Uint8Array(readFileSync(path)));
    const counts: Record<string, number> = {};
    for (const block of blocks) {
      const key = block.type === "heading" ? `h${String(block.props?.level)}` : block.type;
      counts[key] = (counts[key] ?? 0) + 1;
    }
    console.log(`${path.split("/").at(-1)}: ${blocks.length} blocks in ${(performance.now() - started).toFixed(0)} ms`, JSON.stringify(counts));
    const headings = blocks.filter((block) => block.type === "heading").slice(0, 8);
    console.log("  headings:", headings.map((block) => `h${String(block.props?.level)} ${inlineText(block.content)}`).join(" | "));
    const sample = blocks.filter((block) => block.type === "paragraph").slice(3, 5);
    for (const block of sample) console.log("  paragraph:", inlineText(block.content).slice(0, 200));
    const items = blocks.filter((block) => block.type.endsWith("ListItem")).slice(0, 4);
    for (const block of items) console.log(`  ${block.type}:`, inlineText(block.content).slice(0, 100));
  }
});
