import type { Block, InlineItem } from "../document";
import { HINT_STYLE_NAMES } from "./blocksToMarkdown";
import { parseMarkdownBasic } from "./parseMarkdownBasic";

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

async function hintBlock(style: string | undefined, body: string): Promise<Block> {
  const content: InlineItem[] = [];
  const children: Block[] = [];
  const trimmed = body.replace(/^\s+/, "").replace(/[\s\\]+$/, "");
  for (const block of await parseMarkdownBasic(trimmed)) {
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

/** Markdown to blocks, with the hint sections the export writes. */
export async function markdownToBlocks(markdown: string): Promise<Block[]> {
  const text = markdown.replace(/\r\n?/g, "\n");
  const fences = fencedRanges(text);
  const inFence = (index: number) => fences.some(([start, end]) => index >= start && index < end);
  const blocks: Block[] = [];
  let last = 0;
  // A pattern of its own per call: conversions run concurrently (a folder's files
  // are converted together) and a shared one would share its search position.
  const sections = new RegExp(HINT_SECTION_SOURCE, "g");
  for (let match = sections.exec(text); match; match = sections.exec(text)) {
    if (inFence(match.index)) {
      // A marker shown as code: look again just after it, so a real section behind the fence is still found.
      sections.lastIndex = match.index + 1;
      continue;
    }
    const before = text.slice(last, match.index);
    if (before.trim() !== "") blocks.push(...(await parseMarkdownBasic(before)));
    blocks.push(await hintBlock(match[1], match[2] ?? ""));
    last = match.index + match[0].length;
  }
  const rest = text.slice(last);
  if (last === 0) return parseMarkdownBasic(text);
  if (rest.trim() !== "") blocks.push(...(await parseMarkdownBasic(rest)));
  return blocks;
}
