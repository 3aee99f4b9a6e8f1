import type { Block } from "../editor/document";
import { documentFilters } from "../editor/import/editorImport";
import { importDocumentFile, titleFromPath } from "../editor/import/documentFile";
import { docxToBlocks } from "../editor/import/docxToBlocks";
import { buildFolderImportTree } from "../editor/import/folderImport";
import { IMPORT_CANCELLED, withImportProgress, untilCancelled, type ImportWatch } from "../editor/import/importProgress";
import { pdfToBlocks } from "../editor/import/pdfToBlocks";
import type { MarkdownOptionsRequest } from "../editor/markdown/MarkdownOptionsDialog";
import { exportNode, importDocument, pageLoader, writeImport, type WriteHooks } from "../editor/markdown/markdownFlows";
import { markdownToBlocks } from "../editor/markdown/markdownToBlocks";
import type { ImportTree } from "../editor/markdown/importTree";
import { commands } from "../foundations/commands.generated";
import type { Settings } from "../foundations/settings";
import { translate } from "../foundations/translate";
import { lastSegment, noticeExported, noticeImported, noticeImportFailed } from "./feedbackNotices";
import type { ShellController } from "./ShellController";
import { findNode, type PageNode } from "./tree";

// The shell's side of Markdown export and document import: which node, which
// parent, the error bar, the options dialog, the notices; the conversions live
// in the editor.

export interface MarkdownActions {
  importFile: () => Promise<void>;
  importFolder: () => Promise<void>;
  importMarkdown: (text: string, title: string, parentId: string | null) => Promise<void>;
  importDocx: (bytes: Uint8Array, title: string, parentId: string | null) => Promise<void>;
  importPdf: (bytes: Uint8Array, title: string, parentId: string | null) => Promise<void>;
  exportMarkdown: (node: PageNode) => Promise<void>;
  exportOpenPage: () => Promise<void>;
}

export function markdownActions(
  controller: ShellController,
  settings: () => Settings,
  ask: (request: MarkdownOptionsRequest) => void,
): MarkdownActions {
  const writeHooks: WriteHooks = {
    addRoots: (roots, parentId) => controller.addImportedRoots(roots as PageNode[], parentId),
    openPage: (id) => {
      const node = findNode(controller.getState().manifest?.pages ?? [], id);
      if (node) controller.select(node);
    },
  };
  const importHooks = () => ({
    mapping: settings().mdImportMapping,
    level: settings().mdSplitLevel,
    askMapping: (title: string) =>
      new Promise<{ mapping: "single" | "split"; level: 1 | 2 | 3 } | null>((resolve) => ask({ kind: "import", title, resolve })),
  });

  /**
   * Runs one import of the file or folder `name`, with its progress; any
   * failure ends it and shows its text, what was written stays.
   */
  const run = async (name: string, build: (watch: ImportWatch) => Promise<ImportTree | null>, parentId: string | null) => {
    const path = controller.getState().path;
    if (path === null) return;
    try {
      const written = await withImportProgress(name, async (watch) => {
        const tree = await build(watch);
        return tree && (await writeImport(path, tree, parentId, writeHooks, watch)) ? tree : null;
      });
      if (written !== IMPORT_CANCELLED && written) noticeImported(name, written.saves.length);
    } catch (reason) {
      controller.fail(reason);
      noticeImportFailed(name, reason);
    }
  };
  const importConverted = (name: string, title: string, convert: (watch?: ImportWatch) => Promise<Block[]>, parentId: string | null) =>
    run(name, (watch) => importDocument(title, convert, importHooks(), watch), parentId);

  const exportTree = async (node: PageNode) => {
    const path = controller.getState().path;
    if (path === null) return;
    try {
      const written = await exportNode(node, pageLoader(path), {
        layout: settings().mdExportLayout,
        askLayout: (title) => new Promise((resolve) => ask({ kind: "export", title, resolve })),
        askImages: (title) => new Promise((resolve) => ask({ kind: "images", title, resolve })),
      });
      if (written !== null) noticeExported(written, controller.fail);
    } catch (reason) {
      controller.fail(reason);
    }
  };

  return {
    importFile: async () => {
      if (controller.getState().path === null) return;
      let chosen: string | null;
      try {
        chosen = await commands.dialogOpen({
          options: { title: translate("app.dlgImportFile"), multiple: false, filters: documentFilters("app") },
        });
      } catch (reason) {
        controller.fail(reason);
        return;
      }
      if (typeof chosen !== "string" || chosen === "") return;
      const file = chosen;
      await importConverted(lastSegment(file), titleFromPath(file), (watch) => importDocumentFile(file, watch), null);
    },
    importFolder: async () => {
      if (controller.getState().path === null) return;
      let dir: string | null;
      try {
        dir = await commands.dialogOpen({
          options: { title: translate("app.dlgImportFolder"), directory: true, multiple: false },
        });
      } catch (reason) {
        controller.fail(reason);
        return;
      }
      if (typeof dir !== "string" || dir === "") return;
      const folder = dir;
      await run(
        lastSegment(folder),
        async (watch) => {
          watch.progress?.("reading", 0, null);
          const entries = await untilCancelled(commands.readMdTree({ dir: folder }), watch);
          return buildFolderImportTree(entries, undefined, watch);
        },
        null,
      );
    },
    // Dropped files are named by their title: the sidebar hands over no file name.
    importMarkdown: (text, title, parentId) => importConverted(title, title, (watch) => untilCancelled(markdownToBlocks(text), watch), parentId),
    importDocx: (bytes, title, parentId) => importConverted(title, title, (watch) => docxToBlocks(bytes, watch), parentId),
    importPdf: (bytes, title, parentId) => importConverted(title, title, (watch) => pdfToBlocks(bytes, watch), parentId),
    exportMarkdown: exportTree,
    exportOpenPage: async () => {
      const { manifest, selectedId } = controller.getState();
      const node = selectedId ? findNode(manifest?.pages ?? [], selectedId) : undefined;
      if (node) await exportTree(node);
    },
  };
}
