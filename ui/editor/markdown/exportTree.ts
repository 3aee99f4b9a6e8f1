import type { Block } from "../document";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { frontMatterOf } from "./frontMatter";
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

export async function exportFileList(node: ExportNode, load: PageLoader): Promise<ExportFile[]> {
  const files: ExportFile[] = [];
  const walk = async (current: ExportNode, prefix: string, used: Set<string>) => {
    const name = uniqueName(sanitizeFileName(current.title ?? ""), used);
    const children = current.children ?? [];
    if (isFolder(current)) {
      const inFolder = new Set<string>();
      for (const child of children) await walk(child, `${prefix}${name}/`, inFolder);
    } else if (children.length === 0) {
      files.push({ rel_path: `${prefix}${name}.md`, content: await blocksToMarkdown(await load(current.id)) });
    } else {
      files.push({ rel_path: `${prefix}${name}/index.md`, content: await blocksToMarkdown(await load(current.id)) });
      const inFolder = new Set(["index"]);
      for (const child of children) await walk(child, `${prefix}${name}/`, inFolder);
    }
  };
  await walk(node, "", new Set());
  return files;
}

const LEADING_TITLE = /^\s*#[ \t]+[^\n]*\n*/;
const HEADING_LINE = /^(#{1,6})(?=\s)/gm;

export async function combinedMarkdown(node: ExportNode, load: PageLoader): Promise<string> {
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
    const blocks = await load(entry.pageId);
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
