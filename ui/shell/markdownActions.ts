import type { Block } from "../editor/document";
import { documentFilters } from "../editor/import/editorImport";
import { importDocumentFile, titleFromPath } from "../editor/import/documentFile";
import { docxToBlocks } from "../editor/import/docxToBlocks";
import { buildFolderImportTree } from "../editor/import/folderImport";
import { pdfToBlocks } from "../editor/import/pdfToBlocks";
import type { MarkdownOptionsRequest } from "../editor/markdown/MarkdownOptionsDialog";
import { exportNode, importDocument, pageLoader, writeImport, type WriteHooks } from "../editor/markdown/markdownFlows";
import { markdownToBlocks } from "../editor/markdown/markdownToBlocks";
import type { ImportTree } from "../editor/markdown/importTree";
import { commands } from "../foundations/commands.generated";
import type { Settings } from "../foundations/settings";
import { translate } from "../foundations/translate";
import type { ShellController } from "./ShellController";
import { findNode, type PageNode } from "./tree";

// The shell's side of Markdown export and document import: which node, which
// parent, the error bar, the options dialog; the conversions live in the editor.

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

  /** Runs one import; any failure ends it and shows its text, what was written stays. */
  const run = async (build: () => Promise<ImportTree | null>, parentId: string | null) => {
    const path = controller.getState().path;
    if (path === null) return;
    try {
      const tree = await build();
      if (tree) await writeImport(path, tree, parentId, writeHooks);
    } catch (reason) {
      controller.fail(reason);
    }
  };
  const importConverted = (title: string, convert: () => Promise<Block[]>, parentId: string | null) =>
    run(() => importDocument(title, convert, importHooks()), parentId);

  const exportTree = async (node: PageNode) => {
    const path = controller.getState().path;
    if (path === null) return;
    try {
      await exportNode(node, pageLoader(path), {
        layout: settings().mdExportLayout,
        askLayout: (title) => new Promise((resolve) => ask({ kind: "export", title, resolve })),
      });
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
      await importConverted(titleFromPath(file), () => importDocumentFile(file), null);
    },
    importFolder: async () => {
      if (controller.getState().path === null) return;
      await run(async () => {
        const dir = await commands.dialogOpen({
          options: { title: translate("app.dlgImportFolder"), directory: true, multiple: false },
        });
        if (typeof dir !== "string" || dir === "") return null;
        return buildFolderImportTree(await commands.readMdTree({ dir }));
      }, null);
    },
    importMarkdown: (text, title, parentId) => importConverted(title, () => markdownToBlocks(text), parentId),
    importDocx: (bytes, title, parentId) => importConverted(title, () => docxToBlocks(bytes), parentId),
    importPdf: (bytes, title, parentId) => importConverted(title, () => pdfToBlocks(bytes), parentId),
    exportMarkdown: exportTree,
    exportOpenPage: async () => {
      const { manifest, selectedId } = controller.getState();
      const node = selectedId ? findNode(manifest?.pages ?? [], selectedId) : undefined;
      if (node) await exportTree(node);
    },
  };
}
