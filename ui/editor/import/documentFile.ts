import { commands } from "../../foundations/commands.generated";
import type { Block } from "../document";
import { markdownToBlocks } from "../markdown/markdownToBlocks";
import { docxToBlocks } from "./docxToBlocks";
import { untilCancelled, type ImportWatch } from "./importProgress";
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

export async function bytesToBlocks(kind: DocumentKind, bytes: Uint8Array, watch?: ImportWatch): Promise<Block[]> {
  if (kind === "docx") return docxToBlocks(bytes, watch);
  if (kind === "pdf") return pdfToBlocks(bytes, watch);
  return untilCancelled(markdownToBlocks(new TextDecoder().decode(bytes)), watch);
}

/** Reads a file chosen by the user through the host and converts it by its kind. */
export async function importDocumentFile(path: string, watch?: ImportWatch): Promise<Block[]> {
  const kind = documentKind(path);
  watch?.progress?.("reading", 0, null);
  if (kind === "md") return untilCancelled(markdownToBlocks(await untilCancelled(commands.readTextFile({ path }), watch)), watch);
  return bytesToBlocks(kind, await untilCancelled(commands.readBinaryFile({ path }), watch), watch);
}

/** A dropped file converted by its kind. */
export async function importDroppedFile(file: File, watch?: ImportWatch): Promise<Block[]> {
  const kind = documentKind(file.name);
  watch?.progress?.("reading", 0, null);
  if (kind === "md") return untilCancelled(markdownToBlocks(await file.text()), watch);
  return bytesToBlocks(kind, new Uint8Array(await file.arrayBuffer()), watch);
}
