import { HtmlRenderer, Parser } from "commonmark";
import mammoth from "mammoth";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { bench, describe } from "vitest";
import { docxToBlocks } from "../editor/import/docxToBlocks";
import { extractPdfRuns } from "../editor/import/pdfExtract";
import { pdfToBlocks, providePdfLibrary } from "../editor/import/pdfToBlocks";
import { writeDocx, type DocxParagraph } from "../editor/import/testing/docxWriter";
import { writePdf, type PdfTextLine } from "../editor/import/testing/pdfWriter";
import { markdownToBlocks } from "../editor/markdown/markdownToBlocks";

// Imports of large documents, each against the bare work of the library it is
// built on, measured in the same run: the reference Markdown renderer over the
// same text, the PDF library's text extraction alone, the .docx converter alone.

providePdfLibrary(pdfjs);

let seed = 7;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const VOCABULARY = Array.from({ length: 2000 }, (_, i) => `w${i.toString(36)}${"aeiou"[i % 5]}`);
const sentence = (words: number) => Array.from({ length: words }, () => VOCABULARY[Math.floor(random() * VOCABULARY.length)]).join(" ");

function largeMarkdown(bytes: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    let part: string;
    if (i % 40 === 0) part = `# Chapter ${i}`;
    else if (i % 10 === 0) part = `## Section ${i}`;
    else if (i % 7 === 0) part = `* ${sentence(8)}\n* **${sentence(3)}** ${sentence(6)}\n  * ${sentence(5)}`;
    else if (i % 13 === 0) part = "```ts\nconst value = compute(" + i + ");\n```";
    else if (i % 29 === 0) part = `{% hint style="warning" %}\n${sentence(20)}\n{% endhint %}`;
    else part = `${sentence(40)} \`code\` [link](https://example.org/${i}) H^2^O.`;
    parts.push(part);
    size += part.length + 2;
  }
  return parts.join("\n\n");
}

function longPdf(pages: number): Uint8Array {
  return writePdf(
    Array.from({ length: pages }, (_, page) => {
      const lines: PdfTextLine[] = [{ text: `Chapter ${page + 1}`, x: 72, y: 740, size: 18 }];
      for (let row = 0; row < 48; row++) {
        const text = row % 12 === 5 ? `• ${sentence(6)}` : sentence(12);
        lines.push({ text, x: 72, y: 710 - row * 13, size: 10 });
      }
      return lines;
    }),
  );
}

function longDocx(pages: number): Uint8Array {
  const paragraphs: DocxParagraph[] = [];
  for (let page = 0; page < pages; page++) {
    paragraphs.push({ style: "Heading1", text: `Chapter ${page + 1}` });
    for (let i = 0; i < 10; i++) paragraphs.push(i === 4 ? { style: "Quote", text: sentence(30) } : { text: sentence(45), bold: sentence(3) });
  }
  return writeDocx(paragraphs);
}

const markdown = largeMarkdown(1024 * 1024);
const pdf = longPdf(100);
const docx = longDocx(50);
const parser = new Parser();
const renderer = new HtmlRenderer();
const docxBuffer = docx.buffer.slice(docx.byteOffset, docx.byteOffset + docx.byteLength) as ArrayBuffer;

describe("1 MB of Markdown", () => {
  bench("reference: parse and render with the reference renderer", () => {
    renderer.render(parser.parse(markdown));
  });
  bench("markdownToBlocks", async () => {
    await markdownToBlocks(markdown);
  }, { iterations: 3, warmupIterations: 1 });
});

describe("a 100-page PDF", () => {
  bench("reference: the library's text extraction", async () => {
    await extractPdfRuns(pdfjs, pdf);
  }, { iterations: 5 });
  bench("pdfToBlocks", async () => {
    await pdfToBlocks(pdf);
  }, { iterations: 5 });
});

describe("a 50-page .docx", () => {
  bench("reference: the converter to HTML alone", async () => {
    await mammoth.convertToHtml({ arrayBuffer: docxBuffer, buffer: docxBuffer } as { arrayBuffer: ArrayBuffer });
  }, { iterations: 5 });
  bench("docxToBlocks", async () => {
    await docxToBlocks(docx);
  }, { iterations: 5 });
});
