import type { Block } from "../document";
import { untilCancelled, type ImportWatch } from "./importProgress";
import { extractPdfRuns, type PdfLibrary } from "./pdfExtract";
import { pdfPagesToBlocks } from "./pdfLayout";

// Loaded with the first PDF and kept: the library and its worker are large.
let library: Promise<PdfLibrary> | null = null;

export function loadPdfLibrary(): Promise<PdfLibrary> {
  library ??= import("./pdfLibrary").then((module) => module.pdfLibrary);
  // A failed load is tried again at the next use; the caller sees this one fail.
  library.catch(() => {
    library = null;
  });
  return library;
}

/** Tests run the library's Node build in place of the browser one. */
export function providePdfLibrary(loaded: PdfLibrary): void {
  library = Promise.resolve(loaded);
}

/** The text of a PDF as blocks; images, tables and drawings are not taken over. */
export async function pdfToBlocks(bytes: Uint8Array, watch?: ImportWatch): Promise<Block[]> {
  return pdfPagesToBlocks(await extractPdfRuns(await untilCancelled(loadPdfLibrary(), watch), bytes, watch));
}
