import type { Definition, Heading, List, ListItem, Nodes, PhrasingContent, Root, RootContent, Table, TableCell as MdTableCell } from "mdast";
import { fromMarkdown } from "mdast-util-from-markdown";
import { gfmFromMarkdown } from "mdast-util-gfm";
import { gfm } from "micromark-extension-gfm";
import type { Block, InlineItem, Styles, TableCell, TextRun, WebLink } from "../document";

// Reading goes straight from the syntax tree to the page document. A single
// tilde is the lowered-text mark here, never strike-through.
const PARSE_OPTIONS = {
  extensions: [gfm({ singleTilde: false })],
  mdastExtensions: [gfmFromMarkdown()],
};

export function parseMarkdownTree(markdown: string): Root {
  return fromMarkdown(markdown, PARSE_OPTIONS);
}

export type Definitions = Map<string, { url: string; title: string | null | undefined }>;

/** Link reference definitions of trees that belong to one file, so references resolve across hint sections. */
export function collectDefinitions(trees: readonly Root[], into: Definitions = new Map()): Definitions {
  const walk = (node: Nodes) => {
    if (node.type === "definition") {
      const definition = node as Definition;
      // The first definition of a label wins, as in CommonMark.
      if (!into.has(definition.identifier)) into.set(definition.identifier, { url: definition.url, title: definition.title });
      return;
    }
    if ("children" in node) for (const child of node.children) walk(child as Nodes);
  };
  for (const tree of trees) walk(tree);
  return into;
}

const text = (value: string, styles: Styles = {}): TextRun => ({ type: "text", text: value, styles });

/** Adjacent runs with the same styles become one, as the editor keeps them. */
function mergeRuns(items: InlineItem[]): InlineItem[] {
  const out: InlineItem[] = [];
  for (const item of items) {
    const last = out[out.length - 1];
    if (item.type === "text" && last?.type === "text" && sameStyles((last as TextRun).styles, (item as TextRun).styles)) {
      out[out.length - 1] = { ...(last as TextRun), text: (last as TextRun).text + (item as TextRun).text };
    } else if (item.type !== "text" || (item as TextRun).text !== "") {
      out.push(item);
    }
  }
  return out;
}

function sameStyles(a: Styles, b: Styles): boolean {
  const keysA = Object.keys(a) as (keyof Styles)[];
  return keysA.length === Object.keys(b).length && keysA.every((key) => a[key] === b[key]);
}

interface Context {
  definitions: Definitions;
  source: string;
}

/** Markdown the block model cannot hold (raw HTML, footnotes) stays as the text it was written as. */
function sourceOf(node: Nodes, context: Context): string {
  const start = node.position?.start.offset;
  const end = node.position?.end.offset;
  return start !== undefined && end !== undefined ? context.source.slice(start, end) : "";
}

function phrasing(nodes: readonly PhrasingContent[], styles: Styles, context: Context, inLink = false): InlineItem[] {
  const out: InlineItem[] = [];
  for (const node of nodes) {
    switch (node.type) {
      case "text":
        // A soft line break renders as white space; a hard one is the block's own line break.
        out.push(text(node.value.replace(/[ \t]*\n[ \t]*/g, " "), styles));
        break;
      case "break":
        out.push(text("\n", styles));
        break;
      case "emphasis":
        out.push(...phrasing(node.children, { ...styles, italic: true }, context, inLink));
        break;
      case "strong":
        out.push(...phrasing(node.children, { ...styles, bold: true }, context, inLink));
        break;
      case "delete":
        out.push(...phrasing(node.children, { ...styles, strike: true }, context, inLink));
        break;
      case "inlineCode":
        out.push(text(node.value, { ...styles, code: true }));
        break;
      case "html":
        out.push(text(node.value.replace(/\n/g, " "), styles));
        break;
      case "link":
      case "linkReference": {
        const target = node.type === "link" ? { url: node.url, title: node.title } : context.definitions.get(node.identifier);
        if (!target || inLink) {
          // A reference without a definition is plain text in Markdown too.
          out.push(...(target ? phrasing(node.children, styles, context, inLink) : [text(sourceOf(node, context), styles)]));
          break;
        }
        const runs = mergeRuns(phrasing(node.children, styles, context, true)).filter((item) => item.type === "text");
        const link: WebLink = { type: "link", href: target.url, content: runs as TextRun[] };
        if (target.title) link.title = target.title;
        out.push(link);
        break;
      }
      case "image":
      case "imageReference": {
        // An image inside running text has no inline form in the page document: its description stands in.
        out.push(text(node.alt ?? "", styles));
        break;
      }
      case "footnoteReference":
        out.push(text(sourceOf(node, context) || `[^${node.label ?? node.identifier}]`, styles));
        break;
      default:
        break;
    }
  }
  return out;
}

interface ImageTarget {
  url: string;
  alt: string;
  title: string | null | undefined;
  href?: string;
}

/** The image a piece of phrasing content shows, when it is one (plain or linked). */
function imageOf(node: PhrasingContent, context: Context): ImageTarget | undefined {
  if (node.type === "image") return { url: node.url, alt: node.alt ?? "", title: node.title };
  if (node.type === "imageReference") {
    const target = context.definitions.get(node.identifier);
    return target ? { url: target.url, alt: node.alt ?? "", title: target.title } : undefined;
  }
  if (node.type === "link" || node.type === "linkReference") {
    const meaningful = node.children.filter((child) => !(child.type === "text" && child.value.trim() === ""));
    const only = meaningful.length === 1 ? meaningful[0]! : undefined;
    const image = only && (only.type === "image" || only.type === "imageReference") ? imageOf(only, context) : undefined;
    const target = node.type === "link" ? { url: node.url } : context.definitions.get(node.identifier);
    return image && target ? { ...image, href: target.url } : undefined;
  }
  return undefined;
}

function imageBlock(image: ImageTarget): Block {
  const props: Record<string, unknown> = { url: image.url, name: image.alt };
  if (image.title) props.caption = image.title;
  if (image.href !== undefined) props.href = image.href;
  return { type: "image", props, children: [] };
}

/**
 * A paragraph, cut around the images it shows: an image is a block of its own in
 * the page document, so a row of badges becomes a row of image blocks.
 */
function paragraphBlocks(children: readonly PhrasingContent[], context: Context, type = "paragraph", props?: Record<string, unknown>): Block[] {
  const blocks: Block[] = [];
  let pending: PhrasingContent[] = [];
  const make = (nodes: readonly PhrasingContent[]): Block => ({
    type,
    ...(props ? { props } : {}),
    content: trimEdges(mergeRuns(phrasing(nodes, {}, context))),
    children: [],
  });
  const flush = () => {
    const block = make(pending);
    // Only the spaces between two images are left over: they were no text of their own.
    if (inlineNotEmpty(block)) blocks.push(block);
    pending = [];
  };
  if (!children.some((node) => imageOf(node, context) !== undefined)) return [make(children)];
  for (const node of children) {
    const image = imageOf(node, context);
    if (image) {
      // What the image shared its line with: export puts it back on that line, so a
      // row of badges or a heading with badges reads as it did.
      const follows = blocks.length > 0 || pending.length > 0;
      const gap = follows ? gapBefore(pending) : undefined;
      // A line break between two images is kept as the gap alone, not as a paragraph of nothing but the break.
      if (gap === "\n" && blocks.length > 0) pending = [];
      if (pending.length) flush();
      const block = imageBlock(image);
      if (gap !== undefined && blocks.length > 0) (block.props as Record<string, unknown>).inlineAfter = gap;
      blocks.push(block);
    } else {
      pending.push(node);
    }
  }
  if (pending.length) flush();
  return blocks;
}

/**
 * The white space that ended the text before an image: one space, none when the
 * two touched, or a line break when only white space and a hard break came between.
 */
function gapBefore(pending: readonly PhrasingContent[]): string {
  const blank = pending.every((node) => node.type === "break" || (node.type === "text" && node.value.trim() === ""));
  if (blank && pending.some((node) => node.type === "break")) return "\n";
  const last = pending[pending.length - 1];
  return last?.type === "text" && /\s$/.test(last.value) ? " " : "";
}

function inlineNotEmpty(block: Block): boolean {
  return Array.isArray(block.content) && block.content.length > 0;
}

/** White space left at a block's edges by a cut or a soft break is not text anyone wrote. */
function trimEdges(content: InlineItem[]): InlineItem[] {
  const out = [...content];
  const first = out[0];
  if (first?.type === "text" && !(first as TextRun).styles.code) {
    out[0] = { ...(first as TextRun), text: (first as TextRun).text.replace(/^[ \t]+/, "") };
  }
  const lastIndex = out.length - 1;
  const last = out[lastIndex];
  if (last?.type === "text" && !(last as TextRun).styles.code) {
    out[lastIndex] = { ...(last as TextRun), text: (last as TextRun).text.replace(/[ \t]+$/, "") };
  }
  return out.filter((item) => item.type !== "text" || (item as TextRun).text !== "");
}

/** A block that holds text plus nested blocks: the leading paragraph is its text, the rest its children. */
function withLeadParagraph(type: string, props: Record<string, unknown> | undefined, children: readonly RootContent[], context: Context): Block {
  const [first, ...rest] = children;
  let content: InlineItem[] = [];
  let nested: readonly RootContent[] = children;
  let extra: Block[] = [];
  if (first?.type === "paragraph") {
    const [lead, ...after] = paragraphBlocks(first.children, context);
    if (lead?.type === "paragraph") {
      content = lead.content as InlineItem[];
      extra = after;
    } else {
      extra = [lead!, ...after].filter(Boolean);
    }
    nested = rest;
  }
  return { type, ...(props ? { props } : {}), content, children: [...extra, ...flow(nested, context)] };
}

const LIST_ITEM_TYPES: ReadonlySet<string> = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);

/** Whether export, left to itself, writes this item's list loose: the item holds more than its text and nested lists. */
function looksLoose(item: Block): boolean {
  const children = item.children ?? [];
  const parts = Array.isArray(item.content) && item.content.length > 0 ? children : children.slice(1);
  return parts.some((child) => !LIST_ITEM_TYPES.has(child.type));
}

/**
 * A list's items, marked with the list's looseness where export would guess it
 * wrong (items of one line written apart, or text and code written close), since
 * loose and tight lists render differently.
 */
function listBlocks(list: List, context: Context): Block[] {
  const items = listItemBlocks(list, context);
  const loose = list.spread === true || list.children.some((item) => item.spread === true);
  if (loose !== items.some(looksLoose)) for (const item of items) item.props = { ...item.props, loose };
  return items;
}

function listItemBlocks(list: List, context: Context): Block[] {
  return list.children.map((item: ListItem, index) => {
    if (typeof item.checked === "boolean") return withLeadParagraph("checkListItem", { checked: item.checked }, item.children, context);
    if (!list.ordered) return withLeadParagraph("bulletListItem", undefined, item.children, context);
    const start = index === 0 && typeof list.start === "number" && list.start !== 1 ? { start: list.start } : undefined;
    return withLeadParagraph("numberedListItem", start, item.children, context);
  });
}

function cellContent(cell: MdTableCell | undefined, context: Context): InlineItem[] {
  return cell ? trimEdges(mergeRuns(phrasing(cell.children, {}, context))) : [];
}

function tableBlock(table: Table, context: Context): Block {
  // The header row sets the width: a body row's extra cells are not part of the table, and missing ones are empty.
  const columns = Math.max(table.align?.length ?? 0, table.children[0]?.children.length ?? 0);
  const rows = table.children.map((row) => ({
    cells: Array.from({ length: columns }, (_, column): TableCell => {
      const align = table.align?.[column];
      return {
        type: "tableCell",
        content: cellContent(row.children[column], context),
        // Only a column the Markdown aligns carries an alignment, so an unaligned one stays unaligned.
        props: { colspan: 1, rowspan: 1, ...(align ? { textAlignment: align } : {}) },
      };
    }),
  }));
  return {
    type: "table",
    content: { type: "tableContent", columnWidths: Array.from({ length: columns }, () => null), headerRows: 1, rows },
    children: [],
  };
}

function textBlocks(value: string): Block[] {
  const content = value === "" ? [] : [text(value)];
  return [{ type: "paragraph", content, children: [] }];
}

function flowNode(node: RootContent, context: Context): Block[] {
  switch (node.type) {
    case "heading":
      return paragraphBlocks(node.children, context, "heading", { level: (node as Heading).depth });
    case "paragraph":
      return paragraphBlocks(node.children, context);
    case "blockquote":
      return [withLeadParagraph("quote", undefined, node.children, context)];
    case "list":
      return listBlocks(node, context);
    case "code": {
      const language = [node.lang, node.meta].filter(Boolean).join(" ").trim();
      return [{ type: "codeBlock", props: { language: language || "text" }, content: node.value === "" ? [] : [text(node.value)], children: [] }];
    }
    case "thematicBreak":
      return [{ type: "divider", children: [] }];
    case "table":
      return [tableBlock(node, context)];
    case "html":
      // Raw HTML has no block of its own: it stays as text to read and edit.
      return textBlocks(node.value.replace(/\n+$/, ""));
    case "footnoteDefinition": {
      const blocks = flow(node.children, context);
      const label = text(`[^${node.label ?? node.identifier}]: `);
      const first = blocks[0];
      if (first?.type === "paragraph" && Array.isArray(first.content)) first.content = mergeRuns([label, ...first.content]);
      else blocks.unshift({ type: "paragraph", content: [{ ...label, text: label.text.trimEnd() }], children: [] });
      return blocks;
    }
    case "definition":
      return [];
    default:
      return [];
  }
}

function flow(nodes: readonly RootContent[], context: Context): Block[] {
  return nodes.flatMap((node) => flowNode(node, context));
}

/** The blocks of a parsed tree; `definitions` resolve references (those of the tree itself when not given). */
export function treeToBlocks(tree: Root, source: string, definitions?: Definitions): Block[] {
  return flow(tree.children, { definitions: definitions ?? collectDefinitions([tree]), source });
}
