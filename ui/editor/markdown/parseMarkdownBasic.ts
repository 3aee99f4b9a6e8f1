import { inlineText, type Block, type InlineItem, type TextRun } from "../document";
import { CHART_FENCE, MERMAID_FENCE } from "./blocksToMarkdown";
import { readMarkdownTree, type References } from "./markdownItTree";
import { treeToBlocks } from "./mdastToBlocks";

// One pattern for both marks, so pieces are cut in the order they appear. The
// inner text never begins or ends with white space: "a ^ b ^ c" is arithmetic.
const SCRIPT_MARK = /\^([^^\s](?:[^^]*[^^\s])?)\^|~([^~\s](?:[^~]*[^~\s])?)~/g;

function cutScriptMarks(run: TextRun): TextRun[] {
  if (run.styles?.code || !/[\^~]/.test(run.text)) return [run];
  const pieces: TextRun[] = [];
  let last = 0;
  for (const match of run.text.matchAll(SCRIPT_MARK)) {
    if (match.index > last) pieces.push({ type: "text", text: run.text.slice(last, match.index), styles: run.styles });
    const superscript = match[1] !== undefined;
    const marked: TextRun = {
      type: "text",
      text: superscript ? match[1]! : match[2]!,
      styles: { ...run.styles, ...(superscript ? { superscript: true } : { subscript: true }) },
    };
    // The writer puts a run that is both raised and lowered as ~^text^~: cut the
    // piece again so such a run comes back with both styles.
    pieces.push(...cutScriptMarks(marked));
    last = match.index + match[0].length;
  }
  if (pieces.length === 0) return [run];
  if (last < run.text.length) pieces.push({ type: "text", text: run.text.slice(last), styles: run.styles });
  return pieces;
}

function scriptPass(blocks: Block[]): Block[] {
  return blocks.map((block) => {
    const converted: Block = { ...block, children: scriptPass(block.children ?? []) };
    if (block.type !== "codeBlock" && Array.isArray(block.content)) {
      converted.content = block.content.flatMap((item: InlineItem) => (item.type === "text" ? cutScriptMarks(item as TextRun) : [item]));
    }
    return converted;
  });
}

function chartSpec(text: string): string | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    // Not a chart spec: the fence stays a code block.
    return undefined;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return undefined;
  const data = (parsed as { data?: unknown }).data;
  if (typeof data !== "object" || data === null || !Array.isArray((data as { columns?: unknown }).columns)) return undefined;
  return JSON.stringify(parsed);
}

/** Fences written by the export for diagrams and charts come back as those blocks. */
function visualPass(blocks: Block[]): Block[] {
  return blocks.map((block) => {
    if (block.type === "codeBlock") {
      const language = block.props?.language;
      const text = inlineText(block.content).trim();
      if (language === MERMAID_FENCE && text !== "") {
        return { id: block.id, type: "diagram", props: { source: text }, children: [] };
      }
      if (language === CHART_FENCE) {
        const spec = chartSpec(text);
        if (spec !== undefined) return { id: block.id, type: "chart", props: { spec }, children: [] };
      }
    }
    return { ...block, children: visualPass(block.children ?? []) };
  });
}

/** The passes that follow the standard reading: raised/lowered text, then the visual fences. */
export function systemPasses(blocks: Block[]): Block[] {
  return visualPass(scriptPass(blocks));
}

/**
 * Standard Markdown to blocks, with raised/lowered text and the visual fences;
 * hint sections are not looked for. `references` resolve link references
 * written elsewhere in the same file.
 */
export function parseMarkdownBasicSync(markdown: string, references?: References): Block[] {
  return systemPasses(treeToBlocks(readMarkdownTree(markdown, references).tree, markdown));
}

export async function parseMarkdownBasic(markdown: string): Promise<Block[]> {
  return parseMarkdownBasicSync(markdown);
}
