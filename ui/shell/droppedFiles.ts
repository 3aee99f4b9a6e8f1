// Files dragged in from the system onto the tree: Markdown, Word and PDF go to
// the imports, everything else is ignored.

export interface FileImportCallbacks {
  onImportMarkdown: (text: string, title: string, parentId: string | null) => void | Promise<void>;
  onImportDocx: (bytes: Uint8Array, title: string, parentId: string | null) => void | Promise<void>;
  onImportPdf: (bytes: Uint8Array, title: string, parentId: string | null) => void | Promise<void>;
}

export type DroppedKind = "markdown" | "docx" | "pdf";

/** The import a file name calls for and the title it gives, or undefined for files that are not imported. */
export function classifyDroppedFile(name: string): { kind: DroppedKind; title: string } | undefined {
  const match = /\.(md|markdown|docx|pdf)$/i.exec(name);
  if (!match) return undefined;
  const extension = match[1]!.toLowerCase();
  const kind: DroppedKind = extension === "docx" ? "docx" : extension === "pdf" ? "pdf" : "markdown";
  return { kind, title: name.slice(0, match.index) };
}

export function hasFiles(transfer: DataTransfer | null): boolean {
  return !!transfer && Array.from(transfer.types ?? []).includes("Files");
}

/** One file after the other, in the order the system gives them. */
export async function dropFiles(files: FileList | File[], parentId: string | null, callbacks: FileImportCallbacks): Promise<void> {
  for (const file of Array.from(files)) {
    const kind = classifyDroppedFile(file.name);
    if (!kind) continue;
    if (kind.kind === "markdown") await callbacks.onImportMarkdown(await file.text(), kind.title, parentId);
    else {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (kind.kind === "docx") await callbacks.onImportDocx(bytes, kind.title, parentId);
      else await callbacks.onImportPdf(bytes, kind.title, parentId);
    }
  }
}
