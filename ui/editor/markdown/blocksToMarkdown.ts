import { blockProp, inlineContent, type Block, type InlineItem, type Styles, type TextRun } from "../document";
import { writeMarkdown } from "./blocksToMdast";
import { frontMatterOf, writeFrontMatter } from "./frontMatter";

export const MERMAID_FENCE = "mermaid";
export const CHART_FENCE = "folvane-chart";
export const HINT_STYLE_NAMES: readonly string[] = ["info", "success", "warning", "danger"];

export function hintOpenMarker(style: unknown): string {
  const valid = HINT_STYLE_NAMES.includes(style as string) ? (style as string) : "info";
  return `{% hint style="${valid}" %}`;
}
export const HINT_CLOSE_MARKER = "{% endhint %}";

function paragraph(text: string): Block {
  return { type: "paragraph", content: text === "" ? [] : [{ type: "text", text, styles: {} }], children: [] };
}

function codeBlock(language: string, text: string): Block {
  return { type: "codeBlock", props: { language }, content: text === "" ? [] : [{ type: "text", text, styles: {} }], children: [] };
}

function chartFenceText(spec: unknown): string {
  if (typeof spec !== "string") return "{}";
  try {
    return JSON.stringify(JSON.parse(spec), null, 2);
  } catch {
    // A spec that is not JSON goes out as written, so nothing of it is lost.
    return spec;
  }
}

/** Diagrams and charts become fenced code; their children (if any) follow them as siblings. */
function visualPass(blocks: readonly Block[]): Block[] {
  const out: Block[] = [];
  for (const block of blocks) {
    const children = visualPass(block.children ?? []);
    if (block.type === "diagram") {
      const source = block.props?.source;
      out.push(codeBlock(MERMAID_FENCE, typeof source === "string" ? source : ""), ...children);
    } else if (block.type === "chart") {
      out.push(codeBlock(CHART_FENCE, chartFenceText(block.props?.spec)), ...children);
    } else {
      out.push({ ...block, children });
    }
  }
  return out;
}

/** A hint becomes its opening marker, its text, its children and the closing marker, all siblings. */
function hintPass(blocks: readonly Block[]): Block[] {
  const out: Block[] = [];
  for (const block of blocks) {
    const children = hintPass(block.children ?? []);
    if (block.type === "hint") {
      out.push(paragraph(hintOpenMarker(blockProp(block, "style"))));
      const content = inlineContent(block) ?? [];
      if (content.length > 0) out.push({ type: "paragraph", content, children: [] });
      out.push(...children, paragraph(HINT_CLOSE_MARKER));
    } else {
      out.push({ ...block, children });
    }
  }
  return out;
}

function inlineItemPass(item: InlineItem): InlineItem {
  if (item.type === "pageLink") {
    const label = (item as { props?: { label?: unknown } }).props?.label;
    return { type: "text", text: typeof label === "string" ? label : "", styles: {} };
  }
  if (item.type !== "text") return item;
  const run = item as TextRun;
  const styles: Styles = { ...(run.styles ?? {}) };
  let text = run.text;
  if (styles.superscript) {
    text = `^${text}^`;
    delete styles.superscript;
  }
  if (styles.subscript) {
    text = `~${text}~`;
    delete styles.subscript;
  }
  return { type: "text", text, styles };
}

/** Page links become their stored label; raised and lowered text get their caret and tilde marks. */
function inlinePass(blocks: readonly Block[]): Block[] {
  return blocks.map((block) => {
    const converted: Block = { ...block, children: inlinePass(block.children ?? []) };
    if (Array.isArray(block.content)) converted.content = block.content.map(inlineItemPass);
    return converted;
  });
}

/** The system's own blocks and styles in their Markdown forms, so the standard writer sees standard blocks only. */
export function standardBlocks(blocks: readonly Block[]): Block[] {
  return inlinePass(hintPass(visualPass(blocks)));
}

/**
 * Blocks to Markdown, straight through the syntax tree. The writer puts raised
 * and lowered text and page-link labels itself, so it gets the blocks after the
 * visual and hint passes only: its caret and tilde marks then stay unescaped.
 */
export interface MarkdownOptions {
  /**
   * Whether a YAML block at the top goes out as front matter (the default). A
   * text that does not begin the file, such as a subpage in a combined export,
   * writes it as a fenced block instead: there it would read as a rule and a heading.
   */
  frontMatter?: boolean;
}

export function blocksToMarkdownSync(blocks: readonly Block[], options: MarkdownOptions = {}): string {
  const yaml = options.frontMatter === false ? undefined : frontMatterOf(blocks);
  if (yaml === undefined) return writeMarkdown(hintPass(visualPass(blocks)));
  const rest = blocks.slice(1);
  const body = rest.length === 0 ? "\n" : writeMarkdown(hintPass(visualPass(rest)));
  return writeFrontMatter(yaml) + (body === "\n" ? "" : "\n" + body);
}

export async function blocksToMarkdown(blocks: readonly Block[], options?: MarkdownOptions): Promise<string> {
  return blocksToMarkdownSync(blocks, options);
}
