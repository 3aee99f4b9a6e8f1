import { throwIfCancelled, type ImportWatch } from "./importProgress";
import type { PdfTextRun } from "./pdfLayout";

/** The part of the PDF library the extraction uses; the browser build and the one tests load in Node both fit. */
export interface PdfLibrary {
  getDocument(source: { data: Uint8Array }): {
    promise: Promise<{
      numPages: number;
      getPage(index: number): Promise<{ streamTextContent(): ReadableStream<{ items: unknown[] }>; cleanup(): unknown }>;
      destroy(): Promise<void>;
    }>;
  };
}

interface TextItem {
  str: string;
  transform: number[];
  width: number;
  height: number;
}

/**
 * The page's text items. Read from the stream by hand: the library's own
 * collector iterates the stream with for-await, which WebKit's streams do not
 * support.
 */
async function textItems(page: { streamTextContent(): ReadableStream<{ items: unknown[] }> }): Promise<unknown[]> {
  const reader = page.streamTextContent().getReader();
  const items: unknown[] = [];
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) items.push(...chunk.value.items);
  return items;
}

const isTextItem = (item: unknown): item is TextItem => typeof (item as TextItem).str === "string" && Array.isArray((item as TextItem).transform);

/**
 * The positioned text runs of every page, in page order. Reports each page
 * read; a cancel stops at the next page and still releases the document.
 */
export async function extractPdfRuns(library: PdfLibrary, bytes: Uint8Array, watch?: ImportWatch): Promise<PdfTextRun[][]> {
  // The library takes ownership of the buffer it is given (it moves it to the worker).
  const document = await library.getDocument({ data: bytes.slice() }).promise;
  try {
    const pages: PdfTextRun[][] = [];
    watch?.progress?.("pages", 0, document.numPages);
    for (let index = 1; index <= document.numPages; index++) {
      throwIfCancelled(watch);
      const page = await document.getPage(index);
      const items = await textItems(page);
      pages.push(
        items.filter(isTextItem).map((item) => {
          const [, , c = 0, d = 0, x = 0, y = 0] = item.transform;
          // The vertical scale of the text matrix is the font size as drawn.
          return { text: item.str, x, y, w: item.width, size: Math.hypot(c, d) || item.height || 10 };
        }),
      );
      page.cleanup();
      watch?.progress?.("pages", index, document.numPages);
    }
    return pages;
  } finally {
    await document.destroy();
  }
}
