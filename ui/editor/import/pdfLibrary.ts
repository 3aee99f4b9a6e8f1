import { GlobalWorkerOptions, getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import workerUrl from "pdfjs-dist/legacy/build/pdf.worker.min.mjs?url";
import type { PdfLibrary } from "./pdfExtract";

// The library's legacy build: its modern one iterates streams asynchronously,
// which the WebKitGTK releases we run on cannot do.
// Parsing runs on a worker of its own so a large PDF never stalls the editor.
GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module" });

export const pdfLibrary: PdfLibrary = { getDocument: (source) => getDocument(source) };
