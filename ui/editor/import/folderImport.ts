import type { Block } from "../document";
import { markdownToBlocks } from "../markdown/markdownToBlocks";
import type { ImportNode, ImportTree, PendingSave } from "../markdown/importTree";
import { bytesToBlocks, titleFromName } from "./documentFile";
import { throwIfCancelled, untilCancelled, type ImportWatch } from "./importProgress";
import type { MdEntry } from "../../foundations/wireTypes";
import { embedFolderImages, folderImages } from "../markdown/importAssets";

export type { MdEntry } from "../../foundations/wireTypes";

function base64Bytes(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
}

async function entryBlocks(entry: MdEntry, folder: string, images: ReadonlyMap<string, string>, watch?: ImportWatch): Promise<Block[]> {
  // Each file's own pages are not reported: the folder counts files.
  const quiet = watch?.signal ? { signal: watch.signal } : undefined;
  if (entry.kind === "docx" || entry.kind === "pdf") return bytesToBlocks(entry.kind, base64Bytes(entry.content), quiet);
  return embedFolderImages(await untilCancelled(markdownToBlocks(entry.content), quiet), folder, images);
}

// Images come along for the Markdown that links them; they are no pages of their
// own, and a folder holding images and nothing else (an export's "assets") is no
// folder of the tree. A folder holding nothing at all still is.
const isImage = (entry: MdEntry) => !entry.is_dir && entry.kind === "image";
const documentsIn = (entry: MdEntry): number =>
  entry.is_dir ? entry.children.reduce((sum, child) => sum + documentsIn(child), 0) : isImage(entry) ? 0 : 1;
const imagesOnly = (entry: MdEntry): boolean =>
  entry.is_dir && documentsIn(entry) === 0 && entry.children.some((child) => isImage(child) || imagesOnly(child));
const leftOut = (entry: MdEntry) => isImage(entry) || imagesOnly(entry);

const countFiles = (entries: readonly MdEntry[]): number =>
  entries.reduce((sum, entry) => sum + (entry.is_dir ? countFiles(entry.children) : isImage(entry) ? 0 : 1), 0);

const isIndex = (entry: MdEntry) => !entry.is_dir && /^index\.(md|markdown)$/i.test(entry.name);

interface Converted {
  node: ImportNode;
  /** Saves of this node and everything below it, parents first. */
  saves: PendingSave[];
}

/** A folder read from disk as a page tree; titles come from names only. */
export async function buildFolderImportTree(
  entries: readonly MdEntry[],
  newId: () => string = () => crypto.randomUUID(),
  watch?: ImportWatch,
): Promise<ImportTree> {
  const total = countFiles(entries);
  const images = folderImages(entries);
  let done = 0;
  watch?.progress?.("files", 0, total);
  const blocksOf = async (entry: MdEntry, folder: string) => {
    throwIfCancelled(watch);
    const blocks = await entryBlocks(entry, folder, images, watch);
    watch?.progress?.("files", ++done, total);
    return blocks;
  };
  const convert = async (entry: MdEntry, folder: string): Promise<Converted> => {
    const id = newId();
    if (!entry.is_dir) {
      const title = titleFromName(entry.name);
      return { node: { id, title, kind: "page", children: [] }, saves: [{ id, title, blocks: await blocksOf(entry, folder) }] };
    }
    const index = entry.children.find(isIndex);
    const inside = folder === "" ? entry.name : `${folder}/${entry.name}`;
    const [indexBlocks, children] = await Promise.all([
      index ? blocksOf(index, inside) : Promise.resolve(null),
      Promise.all(entry.children.filter((child) => child !== index && !leftOut(child)).map((child) => convert(child, inside))),
    ]);
    const node: ImportNode = { id, title: entry.name, kind: indexBlocks ? "page" : "folder", children: children.map((c) => c.node) };
    const own: PendingSave[] = indexBlocks ? [{ id, title: entry.name, blocks: indexBlocks }] : [];
    return { node, saves: [...own, ...children.flatMap((c) => c.saves)] };
  };
  const converted = await Promise.all(entries.filter((entry) => !leftOut(entry)).map((entry) => convert(entry, "")));
  return { roots: converted.map((c) => c.node), saves: converted.flatMap((c) => c.saves) };
}
