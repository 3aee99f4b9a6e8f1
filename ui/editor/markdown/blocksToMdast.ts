import type { BlockContent, List, ListItem, PhrasingContent, Root, RootContent, RowContent, TableRow } from "mdast";
import { gfmToMarkdown } from "mdast-util-gfm";
import { toMarkdown, type Handle, type Options } from "mdast-util-to-markdown";
import { writeFlow } from "./markdownWriter";
import { parseMarkdownTree } from "./mdastToBlocks";
import { blockProp, inlineContent, type Block, type InlineItem, type Styles, type TableContent, type TextRun } from "../document";

/** Raised or lowered text: written with its caret or tilde marks as they are, never escaped. */
interface ScriptMark {
  type: "fvScript";
  mark: "^" | "~";
  children: PhrasingContent[];
  /** Tildes of the text around a lowered run, written with its marks (see `tildeRuns`). */
  around?: string;
}

declare module "mdast" {
  interface PhrasingContentMap {
    fvScript: ScriptMark;
  }
}

const scriptHandle: Handle = (node: ScriptMark, _parent, state, info) => {
  const inner = state.containerPhrasing(node as unknown as Parameters<typeof state.containerPhrasing>[0], {
    ...info,
    before: node.mark,
    after: node.mark,
  });
  const around = node.around ?? "";
  return around + node.mark + inner + node.mark + around;
};

const WRITE_OPTIONS: Options = {
  bullet: "*",
  emphasis: "*",
  strong: "*",
  rule: "*",
  fence: "`",
  fences: true,
  listItemIndent: "one",
  incrementListMarker: true,
  setext: false,
  extensions: [gfmToMarkdown({ tablePipeAlign: false })],
  handlers: { fvScript: scriptHandle } as Options["handlers"],
};

const MARKS = ["strike", "bold", "italic"] as const;
type Mark = (typeof MARKS)[number];
const MARK_NODE: Record<Mark, "delete" | "strong" | "emphasis"> = { strike: "delete", bold: "strong", italic: "emphasis" };

/** A stretch of phrasing content with the marks that hold for all of it. */
interface Piece {
  marks: ReadonlySet<Mark>;
  nodes: PhrasingContent[];
}

function leaf(run: TextRun, inTable: boolean): PhrasingContent[] {
  const styles = run.styles;
  if (styles.code) return [{ type: "inlineCode", value: run.text.replace(/\n/g, " ") }];
  let nodes: PhrasingContent[] = [];
  run.text.split("\n").forEach((line, index) => {
    if (index > 0) nodes.push(inTable ? { type: "text", value: " " } : { type: "break" });
    if (line !== "") nodes.push({ type: "text", value: line });
  });
  // A run both raised and lowered is written ~^text^~.
  if (styles.superscript) nodes = [{ type: "fvScript", mark: "^", children: nodes }];
  if (styles.subscript) nodes = [{ type: "fvScript", mark: "~", children: nodes }];
  return nodes;
}

/**
 * Nests the marks so that each span is as long as it can be: at every point the
 * mark that reaches furthest goes outside, so "a *b **c** d*" keeps one
 * emphasis around the strong word instead of three pieces.
 */
function group(pieces: readonly Piece[], open: ReadonlySet<Mark> = new Set()): PhrasingContent[] {
  const out: PhrasingContent[] = [];
  for (let start = 0; start < pieces.length;) {
    let best: Mark | undefined;
    let bestEnd = start;
    for (const mark of MARKS) {
      if (open.has(mark) || !pieces[start]!.marks.has(mark)) continue;
      let end = start;
      while (end < pieces.length && pieces[end]!.marks.has(mark)) end++;
      if (end > bestEnd) [best, bestEnd] = [mark, end];
    }
    if (best === undefined) {
      out.push(...pieces[start]!.nodes);
      start++;
      continue;
    }
    const inner = group(pieces.slice(start, bestEnd), new Set([...open, best]));
    // White space at the edge of a mark goes outside it, where Markdown can keep it.
    const lead = peel(inner, "lead");
    const trail = peel(inner, "trail");
    out.push(...lead, { type: MARK_NODE[best], children: inner } as PhrasingContent, ...trail);
    start = bestEnd;
  }
  return out;
}

// Which end is peeled is said, not taken from the index: with one node inside, the first is the last.
function peel(nodes: PhrasingContent[], end: "lead" | "trail"): PhrasingContent[] {
  const index = end === "lead" ? 0 : nodes.length - 1;
  const node = nodes[index];
  if (node?.type !== "text") return [];
  const space = (end === "lead" ? /^\s+/ : /\s+$/).exec(node.value)?.[0];
  if (!space) return [];
  const rest = end === "lead" ? node.value.slice(space.length) : node.value.slice(0, node.value.length - space.length);
  if (rest === "") nodes.splice(index, 1);
  else nodes[index] = { ...node, value: rest };
  return [{ type: "text", value: space }];
}

/** Whether a neighbouring inline item carries a mark all through: a text run with it, or a link whose text has it. */
function hasMark(item: InlineItem | undefined, mark: Mark): boolean {
  if (item?.type === "text") return (item as TextRun).styles?.[mark] === true;
  if (item?.type !== "link") return false;
  const content = (item as { content?: unknown }).content;
  const runs = Array.isArray(content) ? (content as TextRun[]) : [];
  return runs.length > 0 && runs.every((run) => run?.styles?.[mark] === true);
}

const marksOf = (styles: Styles): Set<Mark> => new Set(MARKS.filter((mark) => styles[mark] === true));

function phrasing(items: readonly InlineItem[], inTable = false): PhrasingContent[] {
  const pieces: Piece[] = [];
  for (const [index, item] of items.entries()) {
    if (item.type === "text") {
      const run = item as TextRun;
      if (typeof run.text !== "string" || run.text === "") continue;
      const styles = run.styles ?? {};
      pieces.push({ marks: marksOf(styles), nodes: leaf({ ...run, styles }, inTable) });
    } else if (item.type === "link") {
      const link = item as { href?: unknown; title?: unknown; content?: unknown };
      const runs = (Array.isArray(link.content) ? link.content : []).filter(
        (run): run is TextRun => typeof run === "object" && run !== null && (run as TextRun).type === "text",
      );
      // Marks that hold for the whole link text go outside the link, as "*see [docs](url)*" and "**[docs](url)**"
      // have them, except italic of the link text alone, which is mostly a work's title written "[*Title*](url)".
      const shared = new Set(
        MARKS.filter(
          (mark) =>
            runs.length > 0 &&
            runs.every((run) => run.styles?.[mark] === true) &&
            (mark !== "italic" || hasMark(items[index - 1], mark) || hasMark(items[index + 1], mark)),
        ),
      );
      const inner = runs.map((run) => {
        const styles: Styles = { ...(run.styles ?? {}) };
        for (const mark of shared) delete styles[mark];
        return { ...run, styles };
      });
      const children = phrasing(inner, inTable);
      const href = typeof link.href === "string" ? link.href : "";
      const title = typeof link.title === "string" ? link.title : null;
      pieces.push({ marks: shared, nodes: href === "" ? children : [{ type: "link", url: href, title, children }] });
    } else if (item.type === "pageLink") {
      // A page link is written as its stored label; the link itself has no Markdown form.
      const label = (item as { props?: { label?: unknown } }).props?.label;
      if (typeof label === "string" && label !== "") pieces.push({ marks: new Set(), nodes: [{ type: "text", value: label }] });
    }
  }
  return tildeRuns(group(pieces));
}

/**
 * Text "~~~x~~~" reads as "~~" around lowered "x" around "~~": runs of three
 * tildes are neither strike-through nor a lowered mark's edge, so such text goes
 * out as it came instead of with each neighbouring tilde escaped, which some
 * readers take as strike-through. Only equal runs of two or more on both sides qualify.
 */
function tildeRuns(nodes: PhrasingContent[]): PhrasingContent[] {
  nodes.forEach((node, index) => {
    if (node.type !== "fvScript" || node.mark !== "~") return;
    const before = nodes[index - 1];
    const after = nodes[index + 1];
    if (before?.type !== "text" || after?.type !== "text") return;
    const left = /~+$/.exec(before.value)?.[0] ?? "";
    const right = /^~+/.exec(after.value)?.[0] ?? "";
    if (left.length < 2 || left !== right || left.length === before.value.length || right.length === after.value.length) return;
    before.value = before.value.slice(0, -left.length);
    after.value = after.value.slice(right.length);
    node.around = left;
  });
  return nodes;
}

/**
 * Spaces and tabs at the start or end of a line are dropped: Markdown would not
 * keep them as written, and kept as character references they show up as
 * "&#x20;" wherever the file is read as text (the space typed after a page link
 * is the usual one). A line ends at the block's edges and at each hard break.
 */
function trimLineEdges(nodes: PhrasingContent[]): PhrasingContent[] {
  const out = [...nodes];
  for (let index = 0; index < out.length; index++) {
    const node = out[index]!;
    if (node.type !== "text") continue;
    const atStart = index === 0 || out[index - 1]!.type === "break";
    const atEnd = index === out.length - 1 || out[index + 1]!.type === "break";
    let value = node.value;
    if (atStart) value = value.replace(/^[ \t]+/, "");
    if (atEnd) value = value.replace(/[ \t]+$/, "");
    if (value === node.value) continue;
    if (value === "") {
      // The node's neighbours now meet: look at the one that took its place again.
      out.splice(index, 1);
      index = Math.max(-1, index - 2);
    } else {
      out[index] = { ...node, value };
    }
  }
  return out;
}

/** Inline items as the text of one block, line edges trimmed. */
function blockText(items: readonly InlineItem[], inTable = false): PhrasingContent[] {
  return trimLineEdges(phrasing(items, inTable));
}

function textOf(block: Block): PhrasingContent[] {
  return blockText(inlineContent(block) ?? []);
}

function stringProp(block: Block, name: string): string {
  const value = blockProp(block, name);
  return typeof value === "string" ? value : "";
}

function mediaBlock(block: Block): RootContent[] {
  const url = stringProp(block, "url");
  if (url === "") return [];
  const name = stringProp(block, "name");
  if (block.type !== "image") return [{ type: "paragraph", children: [{ type: "link", url, children: [{ type: "text", value: name || url }] }] }];
  const caption = stringProp(block, "caption");
  const image: PhrasingContent = { type: "image", url, alt: name, title: caption || null };
  const href = (block.props as { href?: unknown } | undefined)?.href;
  const shown: PhrasingContent = typeof href === "string" && href !== "" ? { type: "link", url: href, children: [image] } : image;
  return [{ type: "paragraph", children: [shown] }];
}

function tableNode(block: Block): RootContent[] {
  const content = block.content as TableContent | undefined;
  const rows = Array.isArray(content?.rows) ? content.rows : [];
  if (rows.length === 0) return [];
  const columns = Math.max(...rows.map((row) => (Array.isArray(row.cells) ? row.cells.length : 0)));
  if (columns === 0) return [];
  const align = Array.from({ length: columns }, (_, column) => {
    const value = rows[0]!.cells?.[column]?.props?.textAlignment;
    // Left is where an unaligned column reads anyway, and what the editor fills in for every cell.
    return value === "center" || value === "right" ? value : null;
  });
  const tableRows: TableRow[] = rows.map((row) => ({
    type: "tableRow",
    children: Array.from({ length: columns }, (_, column): RowContent => ({
      type: "tableCell",
      children: blockText(row.cells?.[column]?.content ?? [], true),
    })),
  }));
  return [{ type: "table", align, children: tableRows }];
}

const LIST_KIND: Record<string, "bullet" | "ordered" | undefined> = {
  bulletListItem: "bullet",
  checkListItem: "bullet",
  toggleListItem: "bullet",
  numberedListItem: "ordered",
};

function listItem(block: Block, loose: boolean | undefined): ListItem {
  const text = textOf(block);
  const children = [...(text.length ? [{ type: "paragraph", children: text } as BlockContent] : []), ...flow(block.children ?? [])];
  // An item holding more than its text and nested lists was written loose, with blank lines between its parts,
  // unless the list it came from said otherwise.
  const spread = loose !== false && children.slice(1).some((child) => child.type !== "list");
  const item: ListItem = { type: "listItem", spread, children: children as ListItem["children"] };
  if (block.type === "checkListItem") item.checked = blockProp(block, "checked") === true;
  return item;
}

// How an HTML block begins: a tag, a closing tag, a comment, a processing instruction or a declaration.
const HTML_BLOCK_START = /^ {0,3}<(?:[A-Za-z][A-Za-z0-9-]*(?:[\s/>]|$)|\/[A-Za-z]|!--|\?|![A-Za-z]|!\[CDATA\[)/;

/**
 * Raw HTML is read as a paragraph of its own text, since the page document has
 * no block for it; such a paragraph goes back out as the HTML it was, so the
 * file reads as before instead of showing its tags.
 */
function rawHtml(block: Block): string | undefined {
  const content = inlineContent(block) ?? [];
  if (content.length !== 1 || content[0]!.type !== "text") return undefined;
  const run = content[0] as TextRun;
  if (Object.keys(run.styles ?? {}).length > 0 || !HTML_BLOCK_START.test(run.text)) return undefined;
  // Only text that reads back as exactly this HTML goes out raw; "<b> is bold" typed
  // in the editor is text and stays escaped.
  const [only, ...rest] = parseMarkdownTree(run.text).children;
  return only?.type === "html" && rest.length === 0 && only.value === run.text ? run.text : undefined;
}

function blockNodes(block: Block): RootContent[] {
  const after = () => flow(block.children ?? []);
  switch (block.type) {
    case "paragraph": {
      const html = rawHtml(block);
      if (html !== undefined) return [{ type: "html", value: html }, ...after()];
      const text = textOf(block);
      return [...(text.length ? [{ type: "paragraph", children: text } as RootContent] : []), ...after()];
    }
    case "heading": {
      const level = Number(blockProp(block, "level"));
      const depth = (Number.isInteger(level) ? Math.min(6, Math.max(1, level)) : 1) as 1 | 2 | 3 | 4 | 5 | 6;
      return [{ type: "heading", depth, children: textOf(block) }, ...after()];
    }
    case "quote": {
      const text = textOf(block);
      const children = [...(text.length ? [{ type: "paragraph", children: text } as RootContent] : []), ...after()];
      return [{ type: "blockquote", children: children as BlockContent[] }];
    }
    case "codeBlock": {
      const language = stringProp(block, "language").trim();
      const [lang, ...meta] = language === "text" ? [] : language.split(/\s+/);
      const value = (inlineContent(block) ?? []).map((item) => (item.type === "text" ? (item as TextRun).text : "")).join("");
      return [{ type: "code", lang: lang || null, meta: meta.length ? meta.join(" ") : null, value }, ...after()];
    }
    case "divider":
      return [{ type: "thematicBreak" }, ...after()];
    case "table":
      return [...tableNode(block), ...after()];
    case "image":
    case "video":
    case "audio":
    case "file":
      return [...mediaBlock(block), ...after()];
    default: {
      // Anything else that holds text is written as a paragraph, so its text is not lost.
      const content = inlineContent(block);
      const text = content ? blockText(content) : [];
      return [...(text.length ? [{ type: "paragraph", children: text } as RootContent] : []), ...after()];
    }
  }
}

/**
 * An image read from a line of text (a badge after a heading's title, the second of a
 * row of badges) goes back onto the paragraph or heading written just before it.
 * Says whether it did.
 */
function joinLine(previous: RootContent | undefined, block: Block): boolean {
  const gap = (block.props as { inlineAfter?: unknown } | undefined)?.inlineAfter;
  if (block.type !== "image" || typeof gap !== "string" || /\S/.test(gap)) return false;
  if (previous?.type !== "paragraph" && previous?.type !== "heading") return false;
  const [node, ...rest] = mediaBlock(block);
  if (node?.type !== "paragraph" || rest.length > 0) return false;
  const between: PhrasingContent[] = gap === "" ? [] : gap.includes("\n") ? [{ type: "break" }] : [{ type: "text", value: " " }];
  previous.children.push(...between, ...node.children);
  return true;
}

/** Blocks as Markdown flow content; consecutive list items of one kind form one list. */
function flow(blocks: readonly Block[]): RootContent[] {
  const out: RootContent[] = [];
  let list: List | null = null;
  // The looseness the first item of the current list carries from import, when it does.
  let loose: boolean | undefined;
  for (const block of blocks) {
    const kind = LIST_KIND[block.type];
    if (!kind) {
      const joined = list === null && joinLine(out[out.length - 1], block);
      list = null;
      out.push(...(joined ? flow(block.children ?? []) : blockNodes(block)));
      continue;
    }
    const start = blockProp(block, "start");
    const restarts = kind === "ordered" && typeof start === "number" && list !== null && list.ordered;
    if (!list || (list.ordered ? "ordered" : "bullet") !== kind || restarts) {
      const marked = blockProp(block, "loose");
      loose = typeof marked === "boolean" ? marked : undefined;
      list = { type: "list", ordered: kind === "ordered", spread: loose === true, children: [] };
      if (kind === "ordered") list.start = typeof start === "number" ? start : 1;
      out.push(list);
    }
    const item = listItem(block, loose);
    list.children.push(item);
    if (item.spread && loose === undefined) list.spread = true;
  }
  return out;
}

/** Standard blocks (the system's own already rewritten) as Markdown text, trimmed, ending in one line break. */
export function writeMarkdown(blocks: readonly Block[]): string {
  return writeFlow(flow(blocks), writeGeneral).trim() + "\n";
}

/** Through the general writer alone: what the direct writer must match. */
export function writeMarkdownGeneral(blocks: readonly Block[]): string {
  return toMarkdown({ type: "root", children: flow(blocks) }, WRITE_OPTIONS).trim() + "\n";
}

/**
 * Top-level nodes through the general writer, as they read amid others. The
 * writer ends its text with a line break unless the text already ends with one,
 * so a rule goes after the nodes and comes off again with the blank line before it.
 */
function writeGeneral(nodes: RootContent[]): string {
  const tree: Root = { type: "root", children: [...nodes, { type: "thematicBreak" }] };
  const written = toMarkdown(tree, WRITE_OPTIONS);
  return written.endsWith(GENERAL_END) ? written.slice(0, -GENERAL_END.length) : written.replace(/\n$/, "");
}
const GENERAL_END = "\n\n***\n";
