import type { Block, InlineItem } from "../document";
import { HINT_STYLE_NAMES } from "./blocksToMarkdown";
import type { Root } from "mdast";
import { readMarkdownTree, type References } from "./markdownItTree";
import { treeToBlocks } from "./mdastToBlocks";
import { parseMarkdownBasicSync, systemPasses } from "./parseMarkdownBasic";
import { frontMatterBlock, splitFrontMatter } from "./frontMatter";

const FENCE_LINE = /^ {0,3}(`{3,}|~{3,})/;
const HINT_SECTION_SOURCE = /\{%\s*hint(?:\s*style="(\w*)")?\s*%\}(?:\s*\\)?\n?([\s\S]*?)\{%\s*endhint\s*%\}/.source;

/** Character ranges [start, end) of fenced code; an unclosed fence runs to the end. */
export function fencedRanges(text: string): [number, number][] {
  const ranges: [number, number][] = [];
  let open: { char: string; start: number } | null = null;
  let offset = 0;
  for (const line of text.split("\n")) {
    const lineEnd = offset + line.length;
    const fence = FENCE_LINE.exec(line);
    if (fence) {
      const char = fence[1]![0]!;
      if (!open) open = { char, start: offset };
      else if (char === open.char && new RegExp(`^ {0,3}${char === "`" ? "`" : "~"}{3,}\\s*$`).test(line)) {
        ranges.push([open.start, lineEnd]);
        open = null;
      }
    }
    offset = lineEnd + 1;
  }
  if (open) ranges.push([open.start, text.length]);
  return ranges;
}

interface Piece {
  kind: "markdown" | "hint";
  style?: string | undefined;
  text: string;
  tree: Root;
  references: References;
}

function hintBlock(style: string | undefined, body: string, tree: Root): Block {
  const content: InlineItem[] = [];
  const children: Block[] = [];
  for (const block of systemPasses(treeToBlocks(tree, body))) {
    if (block.type === "paragraph") {
      if (content.length > 0) content.push({ type: "text", text: "\n", styles: {} });
      if (Array.isArray(block.content)) content.push(...block.content);
      children.push(...(block.children ?? []));
    } else {
      children.push(block);
    }
  }
  const valid = style !== undefined && HINT_STYLE_NAMES.includes(style) ? style : "info";
  return { type: "hint", props: { style: valid }, content, children };
}

/** Markdown to blocks, with the hint sections the export writes and front matter as a YAML block on top. */
export function markdownToBlocksSync(markdown: string): Block[] {
  const text = markdown.replace(/\r\n?/g, "\n");
  const front = splitFrontMatter(text);
  if (!front) return bodyBlocks(text);
  return [frontMatterBlock(front.yaml), ...bodyBlocks(front.rest)];
}

function bodyBlocks(text: string): Block[] {
  const pieces: Piece[] = [];
  const addMarkdown = (part: string) => {
    if (part.trim() !== "") pieces.push({ kind: "markdown", text: part, ...readMarkdownTree(part) });
  };
  const fences = text.includes("{%") ? fencedRanges(text) : [];
  const inFence = (index: number) => fences.some(([start, end]) => index >= start && index < end);
  let last = 0;
  // A pattern of its own per call, so no search position is shared between conversions.
  const sections = new RegExp(HINT_SECTION_SOURCE, "g");
  for (let match = text.includes("{%") ? sections.exec(text) : null; match; match = sections.exec(text)) {
    if (inFence(match.index)) {
      // A marker shown as code: look again just after it, so a real section behind the fence is still found.
      sections.lastIndex = match.index + 1;
      continue;
    }
    addMarkdown(text.slice(last, match.index));
    const body = (match[2] ?? "").replace(/^\s+/, "").replace(/[\s\\]+$/, "");
    pieces.push({ kind: "hint", style: match[1], text: body, ...readMarkdownTree(body) });
    last = match.index + match[0].length;
  }
  if (last === 0) return parseMarkdownBasicSync(text);
  addMarkdown(text.slice(last));
  // References resolve across the whole file, hint sections included, and the
  // first definition of a label in the file wins: a piece whose own definitions
  // say otherwise is read again with the file's.
  const all: References = {};
  for (const piece of pieces) for (const [label, target] of Object.entries(piece.references)) if (!(label in all)) all[label] = target;
  for (const piece of pieces) {
    if (Object.entries(all).some(([label, target]) => piece.references[label] !== target)) piece.tree = readMarkdownTree(piece.text, all).tree;
  }
  return pieces.flatMap((piece) =>
    piece.kind === "hint" ? [hintBlock(piece.style, piece.text, piece.tree)] : systemPasses(treeToBlocks(piece.tree, piece.text)),
  );
}

export async function markdownToBlocks(markdown: string): Promise<Block[]> {
  return markdownToBlocksSync(markdown);
}
