import mammoth from "mammoth";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { bench, describe } from "vitest";
import { docxToBlocks } from "../editor/import/docxToBlocks";
import { extractPdfRuns } from "../editor/import/pdfExtract";
import { pdfToBlocks, providePdfLibrary } from "../editor/import/pdfToBlocks";
import { writeDocx, type DocxParagraph } from "../editor/import/testing/docxWriter";
import { writePdf, type PdfTextLine } from "../editor/import/testing/pdfWriter";
import { sentence } from "./generatedText";

// Imports of large documents, each against the bare work of the library it is
// built on, measured in the same run: the PDF library's text extraction alone,
// the .docx converter alone. (The Markdown import is measured in markdownSpeed.measure.ts.)

providePdfLibrary(pdfjs);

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

const pdf = longPdf(100);
const docx = longDocx(50);
const docxBuffer = docx.buffer.slice(docx.byteOffset, docx.byteOffset + docx.byteLength) as ArrayBuffer;

describe("a 100-page PDF", () => {
  bench(
    "reference: the library's text extraction",
    async () => {
      await extractPdfRuns(pdfjs, pdf);
    },
    { iterations: 5 },
  );
  bench(
    "pdfToBlocks",
    async () => {
      await pdfToBlocks(pdf);
    },
    { iterations: 5 },
  );
});

describe("a 50-page .docx", () => {
  bench(
    "reference: the converter to HTML alone",
    async () => {
      await mammoth.convertToHtml({ arrayBuffer: docxBuffer, buffer: docxBuffer } as { arrayBuffer: ArrayBuffer });
    },
    { iterations: 5 },
  );
  bench(
    "docxToBlocks",
    async () => {
      await docxToBlocks(docx);
    },
    { iterations: 5 },
  );
});
