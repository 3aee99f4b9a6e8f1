import { DEFAULT_CHART_SPEC_TEXT, FLOWCHART_SOURCE } from "./visualDefaults";

// The page document: a JSON array of blocks whose text is made of inline items.
// Documents written by imports may be partial, so every reader here accepts a
// block without id, props or children, and content given as a plain string.

export interface Styles {
  bold?: true;
  italic?: true;
  underline?: true;
  strike?: true;
  code?: true;
  superscript?: true;
  subscript?: true;
  textColor?: string;
  backgroundColor?: string;
}

export interface TextRun {
  type: "text";
  text: string;
  styles: Styles;
}

export interface WebLink {
  type: "link";
  href: string;
  content: TextRun[];
  /** The title a Markdown link was written with; only imports set it, and the editor does not keep it. */
  title?: string;
}

export interface PageLink {
  type: "pageLink";
  props: { pageId: string; label: string };
}

/** Items of a type this version does not know keep whatever members they came with. */
export interface UnknownInline {
  type: string;
  [member: string]: unknown;
}

export type InlineItem = TextRun | WebLink | PageLink | UnknownInline;

export interface TableCell {
  type: "tableCell";
  content: InlineItem[];
  props?: Record<string, unknown>;
}

export interface TableContent {
  type: "tableContent";
  columnWidths: (number | null)[];
  headerRows?: number;
  headerCols?: number;
  rows: { cells: TableCell[] }[];
}

export interface Block {
  id?: string;
  type: string;
  props?: Record<string, unknown>;
  content?: InlineItem[] | TableContent | string;
  children?: Block[];
}

export const KNOWN_BLOCK_TYPES: ReadonlySet<string> = new Set([
  "paragraph",
  "heading",
  "quote",
  "bulletListItem",
  "numberedListItem",
  "checkListItem",
  "toggleListItem",
  "codeBlock",
  "divider",
  "table",
  "image",
  "video",
  "audio",
  "file",
  "hint",
  "diagram",
  "chart",
]);

export const KNOWN_INLINE_TYPES: ReadonlySet<string> = new Set(["text", "link", "pageLink"]);

/** Pages holding diagrams or charts need at least this version of the application. */
export const VISUALS_MIN_APP_VERSION = "0.14.0";

/** The document a new page is created with: one empty level-1 heading. */
export const NEW_PAGE_DOCUMENT: readonly Block[] = Object.freeze([{ type: "heading", props: { level: 1 } }]);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The blocks of a list, skipping entries that are not objects at all. */
function blocksOf(value: unknown): Block[] {
  return Array.isArray(value) ? (value.filter(isObject) as unknown as Block[]) : [];
}

const SHARED_COLORS = { textColor: "default", backgroundColor: "default" };
const ALIGNED = { ...SHARED_COLORS, textAlignment: "left" };
const MEDIA = { name: "", url: "", caption: "" };

/** Property defaults by block type; a property whose default is "absent" is not listed. */
export const PROP_DEFAULTS: Readonly<Record<string, Readonly<Record<string, unknown>>>> = {
  paragraph: ALIGNED,
  heading: { ...ALIGNED, level: 1, isToggleable: false },
  quote: SHARED_COLORS,
  bulletListItem: ALIGNED,
  numberedListItem: ALIGNED,
  checkListItem: { ...ALIGNED, checked: false },
  toggleListItem: ALIGNED,
  codeBlock: { language: "text" },
  divider: {},
  table: { textColor: "default" },
  image: { textAlignment: "left", backgroundColor: "default", ...MEDIA, showPreview: true },
  video: { textAlignment: "left", backgroundColor: "default", ...MEDIA, showPreview: true },
  audio: { backgroundColor: "default", ...MEDIA, showPreview: true },
  file: { backgroundColor: "default", ...MEDIA },
  hint: { style: "info" },
  diagram: { source: FLOWCHART_SOURCE },
  chart: { spec: DEFAULT_CHART_SPEC_TEXT },
};

/** Block types whose content is inline items (the others hold a table or nothing). */
export const INLINE_CONTENT_TYPES: ReadonlySet<string> = new Set([
  "paragraph",
  "heading",
  "quote",
  "bulletListItem",
  "numberedListItem",
  "checkListItem",
  "toggleListItem",
  "codeBlock",
  "hint",
]);

/** A property of a block, or its type's default when the block leaves it out. */
export function blockProp(block: Block, name: string): unknown {
  const props = isObject(block.props) ? block.props : undefined;
  if (props && props[name] !== undefined) return props[name];
  return PROP_DEFAULTS[block.type]?.[name];
}

/** The inline items of a block; a string stands for one unstyled text run. */
export function inlineContent(block: Block): InlineItem[] | undefined {
  const content = block.content;
  if (typeof content === "string") return content === "" ? [] : [{ type: "text", text: content, styles: {} }];
  if (Array.isArray(content)) return content;
  if (content === undefined && INLINE_CONTENT_TYPES.has(block.type)) return [];
  return undefined;
}

/** The text of inline content: runs give their text, web links their runs, page links their label. */
export function inlineText(content: unknown): string {
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) return "";
  let text = "";
  for (const item of content) {
    if (!isObject(item)) continue;
    if (item.type === "text") text += typeof item.text === "string" ? item.text : "";
    else if (item.type === "link") text += inlineText(item.content);
    else if (item.type === "pageLink") {
      const label = isObject(item.props) ? item.props.label : undefined;
      text += typeof label === "string" ? label : "";
    }
  }
  return text;
}

function chartText(spec: unknown): string | undefined {
  if (typeof spec !== "string") return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(spec);
  } catch {
    // A chart whose spec is not JSON has no words to index.
    return undefined;
  }
  const data = isObject(parsed) && isObject(parsed.data) ? parsed.data : {};
  const columns = Array.isArray(data.columns) ? data.columns : [];
  const rows = Array.isArray(data.rows) ? data.rows : [];
  const cellText = (value: unknown) => (value === undefined || value === null ? "" : String(value));
  const words = [...columns.map(cellText), ...rows.map((row) => cellText(Array.isArray(row) ? row[0] : undefined))];
  return words.join(" ") + "\n";
}

/** The text the search index holds for a document: one line per block, children after their parent. */
export function plainText(blocks: unknown): string {
  let text = "";
  for (const block of blocksOf(blocks)) {
    if (block.type === "diagram") {
      const source = blockProp(block, "source");
      if (typeof source === "string" && source !== "") text += source + "\n";
    } else if (block.type === "chart") {
      text += chartText(blockProp(block, "spec")) ?? "";
    } else {
      const content = inlineContent(block);
      if (content) text += inlineText(content) + "\n";
    }
    text += plainText(block.children);
  }
  return text;
}

/** What the search index keeps of a document besides its title, as `save_page` and `index_page` take it. */
export function indexFields(blocks: unknown): { text: string; links: string[] } {
  return { text: plainText(blocks), links: linkedPageIds(blocks) };
}

/** Ids of the pages a document links to, once each, in the order they first appear. Table cells do not count. */
export function linkedPageIds(blocks: unknown): string[] {
  const ids: string[] = [];
  const seen = new Set<string>();
  const walk = (list: unknown) => {
    for (const block of blocksOf(list)) {
      const content = inlineContent(block);
      for (const item of content ?? []) {
        if (!isObject(item) || item.type !== "pageLink" || !isObject(item.props)) continue;
        const id = item.props.pageId;
        if (typeof id === "string" && id !== "" && !seen.has(id)) {
          seen.add(id);
          ids.push(id);
        }
      }
      walk(block.children);
    }
  };
  walk(blocks);
  return ids;
}

/**
 * The title a page takes from its document: the text of a leading heading, or
 * `untitled` when that heading is empty. Without a leading heading the title
 * stays `currentTitle`.
 */
export function documentTitle(blocks: unknown, currentTitle: string, untitled: string): string {
  const first = blocksOf(blocks)[0];
  if (!first || first.type !== "heading") return currentTitle;
  return plainText([first]).trim() || untitled;
}

/**
 * Block and inline types this version cannot show, distinct, in the order first met.
 * Table cells and link text are looked through too, since the editor cannot draw an
 * unknown item there either. A member without a type name is malformed rather than
 * new, and is left to the loader's repair (`fitDocument`).
 */
export function unsupportedTypes(blocks: unknown): string[] {
  const found: string[] = [];
  const note = (type: unknown, known: ReadonlySet<string>) => {
    if (typeof type === "string" && !known.has(type) && !found.includes(type)) found.push(type);
  };
  const items = (list: unknown) => {
    if (!Array.isArray(list)) return;
    for (const item of list) {
      if (!isObject(item)) continue;
      note(item.type, KNOWN_INLINE_TYPES);
      if (item.type === "link") items(item.content);
    }
  };
  const walk = (list: unknown) => {
    for (const block of blocksOf(list)) {
      note(block.type, KNOWN_BLOCK_TYPES);
      if (Array.isArray(block.content)) items(block.content);
      else if (isObject(block.content) && Array.isArray(block.content.rows)) {
        for (const row of block.content.rows as unknown[]) {
          const cells = isObject(row) && Array.isArray(row.cells) ? row.cells : [];
          for (const cell of cells) items(isObject(cell) ? cell.content : cell);
        }
      }
      walk(block.children);
    }
  };
  walk(blocks);
  return found;
}

/** True when a diagram or chart occurs anywhere in the tree, which raises the version a reader needs. */
export function needsVisualsVersion(blocks: unknown): boolean {
  return blocksOf(blocks).some((block) => block.type === "diagram" || block.type === "chart" || needsVisualsVersion(block.children));
}

export type StoredDocument = { ok: true; blocks: Block[] | null } | { ok: false; error: string };

/**
 * Reads a page's stored text. Blank text, and anything but a non-empty array,
 * is no document (the editor starts with its own default content); text that is
 * not JSON is an error for the caller to report.
 */
export function readStoredDocument(text: string): StoredDocument {
  if (text.trim() === "") return { ok: true, blocks: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  if (!Array.isArray(parsed) || parsed.length === 0) return { ok: true, blocks: null };
  return { ok: true, blocks: parsed as Block[] };
}

/**
 * A block with every member filled in, as the editor writes it: a fresh id
 * when missing, the type's property defaults under the stored ones, content as
 * inline items, children as a list.
 */
export function completeBlock(block: Block, newId: () => string): Block {
  const props = { ...PROP_DEFAULTS[block.type], ...(isObject(block.props) ? block.props : {}) };
  const complete: Block = { id: typeof block.id === "string" && block.id !== "" ? block.id : newId(), type: block.type, props };
  const content = inlineContent(block);
  if (content) complete.content = content;
  else if (isObject(block.content)) complete.content = block.content as unknown as TableContent;
  else if (block.type === "table") complete.content = { type: "tableContent", columnWidths: [], rows: [] };
  complete.children = blocksOf(block.children).map((child) => completeBlock(child, newId));
  return complete;
}
