import type { Block } from "../document";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { frontMatterOf } from "./frontMatter";
import { ExportAssets, linkEmbeddedMedia } from "./exportAssets";
import type { ExportFile } from "../../foundations/wireTypes";

/** What an export needs of a node of the page tree. */
export interface ExportNode {
  id: string;
  title?: string;
  kind?: string;
  children?: readonly ExportNode[];
}

export type { ExportFile } from "../../foundations/wireTypes";

export type PageLoader = (pageId: string) => Promise<Block[]>;

export function sanitizeFileName(title: string): string {
  const name = (title === "" ? "Untitled" : title)
    .replace(/[\\/:*?"<>|]/g, "-")
    .replace(/\s+/g, " ")
    .trim()
    .replace(/^\.+/, "")
    .slice(0, 80);
  return name === "" ? "Untitled" : name;
}

export function uniqueName(stem: string, used: Set<string>): string {
  let name = stem;
  for (let n = 1; used.has(name.toLowerCase()); n++) name = `${stem}-${n}`;
  used.add(name.toLowerCase());
  return name;
}

const isFolder = (node: ExportNode) => node.kind === "folder";

/**
 * The files of a folder export: each page's Markdown, then each embedded image
 * (or other embedded file) once, in "assets/" at the export root, which the
 * pages link relatively.
 */
export async function exportFileList(node: ExportNode, load: PageLoader): Promise<ExportFile[]> {
  const files: ExportFile[] = [];
  const assets = new ExportAssets();
  const page = async (relPath: string, id: string) => {
    const depth = relPath.split("/").length - 1;
    files.push({ rel_path: relPath, content: await blocksToMarkdown(linkEmbeddedMedia(await load(id), assets, depth)) });
  };
  const walk = async (current: ExportNode, prefix: string, used: Set<string>) => {
    const name = uniqueName(sanitizeFileName(current.title ?? ""), used);
    const children = current.children ?? [];
    if (isFolder(current)) {
      const inFolder = new Set<string>();
      for (const child of children) await walk(child, `${prefix}${name}/`, inFolder);
    } else if (children.length === 0) {
      await page(`${prefix}${name}.md`, current.id);
    } else {
      await page(`${prefix}${name}/index.md`, current.id);
      const inFolder = new Set(["index"]);
      for (const child of children) await walk(child, `${prefix}${name}/`, inFolder);
    }
  };
  await walk(node, "", new Set());
  return [...files, ...assets.files];
}

const LEADING_TITLE = /^\s*#[ \t]+[^\n]*\n*/;
const HEADING_LINE = /^(#{1,6})(?=\s)/gm;

/**
 * The subtree as one Markdown text. With `assets`, embedded files are linked as
 * files in "assets/" beside it (which `assets` collects for writing); without,
 * they stay inside the text as data URLs.
 */
export async function combinedMarkdown(node: ExportNode, load: PageLoader, assets?: ExportAssets): Promise<string> {
  const entries: { title: string; pageId?: string; depth: number }[] = [];
  const list = (current: ExportNode, depth: number) => {
    entries.push({ title: current.title ?? "", pageId: isFolder(current) ? undefined : current.id, depth });
    for (const child of current.children ?? []) list(child, depth + 1);
  };
  list(node, 0);
  const pieces: string[] = [];
  for (const entry of entries) {
    pieces.push(`${"#".repeat(Math.min(6, entry.depth + 1))} ${entry.title}`);
    if (entry.pageId === undefined) continue;
    // A page's front matter cannot stay front matter inside the file: it goes out
    // as a fenced block (its "#" comments left alone) once the page's own title
    // heading has been dropped from what follows it.
    const loaded = await load(entry.pageId);
    const blocks = assets ? linkEmbeddedMedia(loaded, assets, 0) : loaded;
    const hasFront = frontMatterOf(blocks) !== undefined;
    let body = (await blocksToMarkdown(hasFront ? blocks.slice(1) : blocks)).replace(LEADING_TITLE, "");
    if (entry.depth > 0) {
      body = body.replace(HEADING_LINE, (marks: string) => "#".repeat(Math.min(6, marks.length + entry.depth)));
    }
    body = body.trim();
    if (hasFront) body = ((await blocksToMarkdown(blocks.slice(0, 1), { frontMatter: false })).trim() + "\n\n" + body).trim();
    if (body !== "") pieces.push(body);
  }
  return pieces.join("\n\n") + "\n";
}
