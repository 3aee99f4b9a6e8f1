import { commands } from "../../foundations/commands.generated";
import { translate } from "../../foundations/translate";
import type { Block } from "../document";
import { beforeImportInto } from "../liveEditor";
import { storedDocument } from "../storedDocument";
import { holdableBlocks } from "../holdableBlocks";
import { appendBlocks, insertAtBlock } from "../markdown/insertAtBlock";
import type { PageEditorInstance } from "../schema";
import { importDocumentFile, importDroppedFile, isImportable } from "./documentFile";
import { IMPORT_CANCELLED, withImportProgress } from "./importProgress";

const taken = new WeakSet<DataTransfer>();

/** Converted blocks with ids, in a form the editor holds. */
const fresh = (editor: PageEditorInstance, blocks: Block[]) => holdableBlocks(editor.pmSchema, blocks, () => crypto.randomUUID()).blocks;

/**
 * Files dropped on the editor: documents are converted and appended in turn;
 * false when none is a document, so the editor embeds images itself. A file
 * that fails to convert inserts nothing; the ones before it stay. A cancelled
 * file inserts nothing either, and ends the drop.
 */
export function takeDocumentDrop(editor: PageEditorInstance, transfer: DataTransfer): boolean {
  const documents = [...transfer.files].filter((file) => isImportable(file.name));
  if (documents.length === 0) return false;
  // The component's side menu dispatches a copy of a drop that lands beside the
  // text, with the same transfer: take each drop once.
  if (taken.has(transfer)) return true;
  taken.add(transfer);
  void (async () => {
    for (const file of documents) {
      try {
        const blocks = await withImportProgress(file.name, (watch) => importDroppedFile(file, watch));
        if (blocks === IMPORT_CANCELLED) return;
        beforeImportInto(editor, () => storedDocument(editor.document));
        appendBlocks(editor, fresh(editor, blocks));
      } catch (error) {
        console.warn("import of a dropped file failed:", error);
      }
    }
  })();
  return true;
}

export function documentFilters(group: "app" | "editor") {
  return [
    { name: translate(`${group}.filterDocuments`), extensions: ["md", "markdown", "docx", "pdf"] },
    { name: translate(`${group}.filterMarkdown`), extensions: ["md", "markdown"] },
    { name: translate(`${group}.filterWord`), extensions: ["docx"] },
    { name: translate(`${group}.filterPdf`), extensions: ["pdf"] },
  ];
}

/** "Import file here": the converted file goes to the block holding the cursor. */
export async function importFileHere(editor: PageEditorInstance): Promise<void> {
  let cursorId: string | undefined;
  try {
    cursorId = editor.getTextCursorPosition().block.id;
  } catch {
    // No cursor: the import goes to the end of the page.
    cursorId = undefined;
  }
  try {
    const path = await commands.dialogOpen({
      options: { title: translate("editor.dlgImportHere"), multiple: false, filters: documentFilters("editor") },
    });
    if (typeof path !== "string" || path === "") return;
    const name = path.split(/[/\\]/).at(-1) || path;
    const blocks = await withImportProgress(name, (watch) => importDocumentFile(path, watch));
    if (blocks === IMPORT_CANCELLED) return;
    beforeImportInto(editor, () => storedDocument(editor.document));
    insertAtBlock(editor, fresh(editor, blocks), cursorId);
  } catch (error) {
    console.warn("import into the page failed:", error);
  }
}
