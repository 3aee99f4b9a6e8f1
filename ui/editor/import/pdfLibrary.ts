import { GlobalWorkerOptions, getDocument } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { PdfLibrary } from "./pdfExtract";

// Parsing runs on a worker of its own so a large PDF never stalls the editor.
GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module" });

export const pdfLibrary: PdfLibrary = { getDocument: (source) => getDocument(source) };
