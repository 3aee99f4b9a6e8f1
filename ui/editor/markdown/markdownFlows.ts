import { commands } from "../../foundations/commands.generated";
import { translate } from "../../foundations/translate";
import { indexFields, readStoredDocument, type Block } from "../document";
import { fitDocument } from "../documentFit";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { combinedMarkdown, exportFileList, sanitizeFileName, type ExportNode, type PageLoader } from "./exportTree";
import { ExportAssets, hasEmbeddedMedia, linkEmbeddedMedia } from "./exportAssets";
import { throwIfCancelled, type ImportWatch } from "../import/importProgress";
import { buildImportTree, type ImportNode, type ImportTree, type SplitLevel } from "./importTree";

// The flows between the user's choices, the conversions and the host. The shell
// supplies what it owns (the tree, the dialogs, the open page) through these hooks.

export interface ExportHooks {
  layout: "ask" | "folder" | "combined";
  askLayout: (title: string) => Promise<"folder" | "combined" | null>;
  /** For a one-file export holding embedded images: files beside it, or kept inside it; null cancels. */
  askImages: (title: string) => Promise<"files" | "embed" | null>;
}

export interface ImportHooks {
  mapping: "ask" | "single" | "split";
  level: SplitLevel;
  askMapping: (title: string) => Promise<{ mapping: "single" | "split"; level: SplitLevel } | null>;
}

export interface WriteHooks {
  /** Adds the roots under the parent (or at the top level), expands the parent and saves the manifest; false when that failed (and was shown). */
  addRoots: (roots: ImportNode[], parentId: string | null) => Promise<boolean>;
  openPage: (id: string) => void;
}

/** Reads a page for export: blank or broken text exports as an empty page, a failed read ends the export. */
export function pageLoader(workspacePath: string): PageLoader {
  return async (id) => {
    const text = await commands.readPage({ path: workspacePath, id });
    const stored = readStoredDocument(text);
    return stored.ok && stored.blocks ? stored.blocks : [];
  };
}

const MARKDOWN_FILTER = () => [{ name: translate("app.filterMarkdown"), extensions: ["md"] }];

async function saveDialog(title: string): Promise<string | null> {
  const dest = await commands.dialogSave({
    options: { defaultPath: `${sanitizeFileName(title)}.md`, filters: MARKDOWN_FILTER() },
  });
  return typeof dest === "string" && dest !== "" ? dest : null;
}

/** The folder a chosen file lies in, as the host named the file. */
function folderOf(file: string): string {
  const cut = Math.max(file.lastIndexOf("/"), file.lastIndexOf("\\"));
  return cut <= 0 ? file.slice(0, cut + 1) : file.slice(0, cut);
}

/**
 * One Markdown file, for a page or a combined subtree. Embedded images go to
 * "assets/" beside it unless the user keeps them inside; null when a dialog
 * was dismissed.
 */
async function exportOneFile(
  title: string,
  blocksOf: () => Promise<Block[][]>,
  write: (assets?: ExportAssets) => Promise<string>,
  hooks: ExportHooks,
): Promise<string | null> {
  const embedded = (await blocksOf()).some(hasEmbeddedMedia);
  const images = embedded ? await hooks.askImages(title || translate("app.untitled")) : "embed";
  if (!images) return null;
  const dest = await saveDialog(title);
  if (!dest) return null;
  if (images === "embed") {
    await commands.writeTextFile({ dest, content: await write() });
    return dest;
  }
  const assets = new ExportAssets();
  const content = await write(assets);
  // The images first: a file that links them is never there without them.
  if (assets.files.length > 0) await commands.exportTree({ dir: folderOf(dest), files: assets.files });
  await commands.writeTextFile({ dest, content });
  return dest;
}

/** The pages of a subtree, each loaded once however often an export asks for it. */
function cachedLoader(load: PageLoader): PageLoader {
  const loaded = new Map<string, Promise<Block[]>>();
  return (id) => {
    let blocks = loaded.get(id);
    if (!blocks) loaded.set(id, (blocks = load(id)));
    return blocks;
  };
}

function pageIds(node: ExportNode): string[] {
  return [...(node.kind === "folder" ? [] : [node.id]), ...(node.children ?? []).flatMap(pageIds)];
}

/**
 * Export of a page, a page with subpages or a folder: the file or folder
 * written, or null when a dialog was dismissed (which ends it silently).
 */
export async function exportNode(node: ExportNode, pageLoad: PageLoader, hooks: ExportHooks): Promise<string | null> {
  const title = node.title ?? "";
  const load = cachedLoader(pageLoad);
  if (node.kind !== "folder" && !node.children?.length) {
    return exportOneFile(
      title,
      async () => [await load(node.id)],
      async (assets) => {
        const blocks = await load(node.id);
        return blocksToMarkdown(assets ? linkEmbeddedMedia(blocks, assets, 0) : blocks);
      },
      hooks,
    );
  }
  const layout = hooks.layout === "ask" ? await hooks.askLayout(title || translate("app.untitled")) : hooks.layout;
  if (!layout) return null;
  if (layout === "combined") {
    return exportOneFile(
      title,
      () => Promise.all(pageIds(node).map(load)),
      (assets) => combinedMarkdown(node, load, assets),
      hooks,
    );
  }
  const dir = await commands.dialogOpen({
    options: { title: translate("app.dlgExportFolder"), directory: true, multiple: false },
  });
  if (typeof dir !== "string" || dir === "") return null;
  // Each page is read as its turn comes, not held for the whole folder.
  await commands.exportTree({ dir, files: await exportFileList(node, pageLoad) });
  return dir;
}

/** Asks (when the setting says so) how a converted document becomes pages; null when the user cancels. */
export async function importMapping(title: string, hooks: ImportHooks): Promise<{ mapping: "single" | "split"; level: SplitLevel } | null> {
  if (hooks.mapping === "ask") return hooks.askMapping(title);
  return { mapping: hooks.mapping, level: hooks.level };
}

/** One file's import: ask first, then convert, then build the pages. */
export async function importDocument(
  title: string,
  convert: (watch?: ImportWatch) => Promise<Block[]>,
  hooks: ImportHooks,
  watch?: ImportWatch,
): Promise<ImportTree | null> {
  const choice = await importMapping(title, hooks);
  if (!choice) return null;
  const blocks = await convert(watch);
  throwIfCancelled(watch);
  return buildImportTree(blocks, title, choice.mapping, choice.level);
}

/**
 * Manifest first, then every page in order, then the first new page opens.
 * The last point to cancel is before the manifest: after it the import is
 * written whole. False when nothing was written.
 */
export async function writeImport(
  workspacePath: string,
  tree: ImportTree,
  parentId: string | null,
  hooks: WriteHooks,
  watch?: ImportWatch,
): Promise<boolean> {
  if (tree.roots.length === 0) return false;
  throwIfCancelled(watch);
  watch?.progress?.("saving", 0, tree.saves.length);
  if (!(await hooks.addRoots(tree.roots, parentId))) return false;
  for (const [index, save] of tree.saves.entries()) {
    // Written as the editor can hold it, so the page opens as imported.
    const blocks = fitDocument(save.blocks).blocks;
    await commands.savePage({
      path: workspacePath,
      id: save.id,
      content: JSON.stringify(blocks),
      title: save.title || translate("app.untitled"),
      ...indexFields(blocks),
    });
    watch?.progress?.("saving", index + 1, tree.saves.length);
  }
  hooks.openPage(tree.roots[0]!.id);
  return true;
}
