import type { Block } from "../document";
import { markdownToBlocks } from "../markdown/markdownToBlocks";
import type { ImportNode, ImportTree, PendingSave } from "../markdown/importTree";
import { bytesToBlocks, titleFromName } from "./documentFile";
import { throwIfCancelled, untilCancelled, type ImportWatch } from "./importProgress";
import type { MdEntry } from "../../foundations/wireTypes";

export type { MdEntry } from "../../foundations/wireTypes";

function base64Bytes(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
}

function entryBlocks(entry: MdEntry, watch?: ImportWatch): Promise<Block[]> {
  // Each file's own pages are not reported: the folder counts files.
  const quiet = watch?.signal ? { signal: watch.signal } : undefined;
  if (entry.kind === "docx" || entry.kind === "pdf") return bytesToBlocks(entry.kind, base64Bytes(entry.content), quiet);
  return untilCancelled(markdownToBlocks(entry.content), quiet);
}

const countFiles = (entries: readonly MdEntry[]): number => entries.reduce((sum, entry) => sum + (entry.is_dir ? countFiles(entry.children) : 1), 0);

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
  let done = 0;
  watch?.progress?.("files", 0, total);
  const blocksOf = async (entry: MdEntry) => {
    throwIfCancelled(watch);
    const blocks = await entryBlocks(entry, watch);
    watch?.progress?.("files", ++done, total);
    return blocks;
  };
  const convert = async (entry: MdEntry): Promise<Converted> => {
    const id = newId();
    if (!entry.is_dir) {
      const title = titleFromName(entry.name);
      return { node: { id, title, kind: "page", children: [] }, saves: [{ id, title, blocks: await blocksOf(entry) }] };
    }
    const index = entry.children.find(isIndex);
    const [indexBlocks, children] = await Promise.all([
      index ? blocksOf(index) : Promise.resolve(null),
      Promise.all(entry.children.filter((child) => child !== index).map(convert)),
    ]);
    const node: ImportNode = { id, title: entry.name, kind: indexBlocks ? "page" : "folder", children: children.map((c) => c.node) };
    const own: PendingSave[] = indexBlocks ? [{ id, title: entry.name, blocks: indexBlocks }] : [];
    return { node, saves: [...own, ...children.flatMap((c) => c.saves)] };
  };
  const converted = await Promise.all(entries.map(convert));
  return { roots: converted.map((c) => c.node), saves: converted.flatMap((c) => c.saves) };
}
