import { commands } from "../../foundations/commands.generated";
import type { Block } from "../document";
import { markdownToBlocks } from "../markdown/markdownToBlocks";
import { docxToBlocks } from "./docxToBlocks";
import { pdfToBlocks } from "./pdfToBlocks";

export type DocumentKind = "docx" | "pdf" | "md";

export const IMPORT_EXTENSIONS = ["md", "markdown", "docx", "pdf"] as const;

export function documentKind(name: string): DocumentKind {
  const lower = name.toLowerCase();
  if (lower.endsWith(".docx")) return "docx";
  if (lower.endsWith(".pdf")) return "pdf";
  return "md";
}

/** Whether a dropped file is one the import takes. */
export function isImportable(name: string): boolean {
  return /\.(md|markdown|docx|pdf)$/i.test(name);
}

/** A name less its document ending. */
export function titleFromName(name: string): string {
  return name.replace(/\.(md|markdown|docx|pdf)$/i, "");
}

/** The title of a file chosen in a dialog: the last path segment, or "Imported" when there is none. */
export function titleFromPath(path: string): string {
  const last = path.split(/[/\\]/).at(-1) ?? "";
  return titleFromName(last === "" ? "Imported" : last);
}

export async function bytesToBlocks(kind: DocumentKind, bytes: Uint8Array): Promise<Block[]> {
  if (kind === "docx") return docxToBlocks(bytes);
  if (kind === "pdf") return pdfToBlocks(bytes);
  return markdownToBlocks(new TextDecoder().decode(bytes));
}

/** Reads a file chosen by the user through the host and converts it by its kind. */
export async function importDocumentFile(path: string): Promise<Block[]> {
  const kind = documentKind(path);
  if (kind === "md") return markdownToBlocks(await commands.readTextFile({ path }));
  return bytesToBlocks(kind, await commands.readBinaryFile({ path }));
}

/** A dropped file converted by its kind. */
export async function importDroppedFile(file: File): Promise<Block[]> {
  const kind = documentKind(file.name);
  if (kind === "md") return markdownToBlocks(await file.text());
  return bytesToBlocks(kind, new Uint8Array(await file.arrayBuffer()));
}
