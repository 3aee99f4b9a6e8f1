// The interface's entry chunk must not carry the heavy components that load on
// first use (the highlighter, its regex engine and grammars, the .docx converter,
// the PDF text extractor, the diagram renderer, the charting component). Prints its size.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const dist = join(dirname(fileURLToPath(import.meta.url)), "../ui/dist");
const html = readFileSync(join(dist, "index.html"), "utf8");
const entry = html.match(/<script[^>]+src="\.?\/?([^"]+\.js)"/)?.[1];
if (!entry) {
  console.error("no entry script in ui/dist/index.html");
  process.exit(1);
}
const code = readFileSync(join(dist, entry));
// Marks that only the heavy modules' own code contains.
const marks = ["createOnigurumaEngine", "github-dark", "source.python", "word/document.xml", "PDFDocumentProxy", "mermaidAPI", "_echarts_instance_"];
const found = marks.filter((mark) => code.includes(mark));
console.log(`main chunk ${entry}: ${(code.length / 1024).toFixed(0)} kB, ${(gzipSync(code).length / 1024).toFixed(1)} kB gzip`);
if (found.length) {
  console.error(`the main chunk contains code that loads on first use: ${found.join(", ")}`);
  process.exit(1);
}
console.log("no highlighter, .docx, PDF, diagram or chart code in the main chunk");
