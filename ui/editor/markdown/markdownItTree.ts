import type {
  Blockquote,
  Code,
  Heading,
  Html,
  Image,
  Link,
  List,
  Nodes,
  ListItem,
  Paragraph,
  PhrasingContent,
  Root,
  RootContent,
  Table,
  TableCell,
  TableRow,
} from "mdast";
import { gfmFromMarkdown } from "mdast-util-gfm";
import MarkdownItParser, { type MarkdownIt, type StateBlock, type StateCore, type StateInline, type Token } from "markdown-it";
import { parseMarkdownTree } from "./mdastToBlocks";

// Import reads with markdown-it, which parses at about the speed of the reference
// renderer, and hands its tokens over as the same syntax tree the converter took
// before, so every reading choice stays in one place (mdastToBlocks.ts).

export type References = Record<string, { href: string; title: string }>;

// A task item is the first paragraph of a list item opening with a box, then white
// space and something more; "- [ ]" alone is an item reading "[ ]".
const TASK_BOX = /^\[([ xX])\][ \t\n]+(?=\S)/;

/** Marks the list items that are tasks and takes the box out of their text, before the text is read. */
function taskItems(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i + 2 < tokens.length; i++) {
    if (tokens[i]!.type !== "list_item_open" || tokens[i + 1]!.type !== "paragraph_open") continue;
    const inline = tokens[i + 2]!;
    const box = TASK_BOX.exec(inline.content);
    if (!box) continue;
    tokens[i]!.meta = { checked: box[1] !== " " };
    inline.content = inline.content.slice(box[0].length);
  }
}

function createReader(): MarkdownIt {
  const md = new MarkdownItParser({ html: true });
  // Targets are kept as written (escapes and entities resolved), not percent-encoded
  // for a browser, and none is dropped: the page keeps what the file says.
  md.normalizeLink = (url) => url;
  md.normalizeLinkText = (url) => url;
  md.validateLink = () => true;
  // A label beginning with "^" is a footnote, never a link reference definition:
  // such a definition stays the text it was written as.
  const reference = md.block.ruler.__rules__.find((rule) => rule.name === "reference")!.fn;
  md.block.ruler.at("reference", (state: StateBlock, startLine: number, endLine: number, silent: boolean) => {
    const start = state.bMarks[startLine]! + state.tShift[startLine]!;
    if (state.src.charCodeAt(start + 1) === 0x5e /* ^ */) return false;
    return reference(state, startLine, endLine, silent);
  });
  // Strike-through takes exactly two tildes on each side: a longer run is text, and
  // a single tilde is left to the lowered-text mark.
  const strikethrough = md.inline.ruler.__rules__.find((rule) => rule.name === "strikethrough")!.fn;
  md.inline.ruler.at("strikethrough", (state: StateInline, silent: boolean) => {
    let end = state.pos;
    while (state.src.charCodeAt(end) === 0x7e /* ~ */) end++;
    if (end - state.pos <= 2) return strikethrough(state, silent);
    if (!silent) state.pending += state.src.slice(state.pos, end);
    state.pos = end;
    return true;
  });
  md.core.ruler.before("inline", "task_items", taskItems);
  return md;
}

let reader: MarkdownIt | undefined;

// Literal links (http(s)://, www., mail addresses) are found in the finished tree's
// text by the GFM pass the syntax-tree library runs after its own parse.
const gfmTransforms = gfmFromMarkdown().flatMap((extension) => extension.transforms ?? []);

/** The links the text wrote itself, as opposed to those found in its words. */
const written = new WeakSet<Link>();

type Parent = { children: Nodes[] };

function eachParent(node: Nodes, visit: (parent: Parent) => void): void {
  if (!("children" in node)) return;
  visit(node as Parent);
  for (const child of node.children) eachParent(child as Nodes, visit);
}

function mergeTexts(nodes: Nodes[]): Nodes[] {
  const out: Nodes[] = [];
  for (const node of nodes) {
    const last = out[out.length - 1];
    if (node.type === "text" && last?.type === "text") out[out.length - 1] = { type: "text", value: last.value + node.value };
    else out.push(node);
  }
  return out;
}

const SCHEME_PREFIX = /^(?:mailto|xmpp):/;
const ENTITY_LIKE_END = /&[A-Za-z0-9]+$/;

/**
 * The library's pass finds more than GFM links: a "<" ends a literal link, a
 * "mailto:" or "xmpp:" before an address stays text (the address alone is the
 * link), and something like an entity reference ("&hl;") at the end is not part
 * of the link.
 */
function literalLinksIn(block: Nodes): void {
  eachParent(block, (parent) => {
    if (!parent.children.some((node) => node.type === "text" && node.value.includes("<"))) return;
    parent.children = parent.children.flatMap((node) =>
      node.type === "text" && node.value.includes("<") ? node.value.split(/(?=<)/).map((value): Nodes => ({ type: "text", value })) : [node],
    );
  });
  // The pass takes any parent node; it is typed for a whole tree.
  for (const transform of gfmTransforms) transform(block as Root);
  eachParent(block, (parent) => {
    const children = parent.children;
    const out: Nodes[] = [];
    for (let i = 0; i < children.length; i++) {
      const node = children[i]!;
      const label = node.type === "link" && !written.has(node) && node.children[0]?.type === "text" ? node.children[0].value : undefined;
      if (node.type !== "link" || label === undefined) {
        out.push(node);
        continue;
      }
      const scheme = SCHEME_PREFIX.exec(label);
      if (scheme) {
        const rest = label.slice(scheme[0].length);
        const address = rest.split("/", 1)[0]!;
        out.push({ type: "text", value: scheme[0] });
        out.push({ type: "link", url: `mailto:${address}`, title: null, children: [{ type: "text", value: address }] });
        if (rest.length > address.length) out.push({ type: "text", value: rest.slice(address.length) });
        continue;
      }
      const entity = ENTITY_LIKE_END.exec(label);
      const next = children[i + 1];
      if (entity && next?.type === "text" && next.value.startsWith(";")) {
        const kept = label.slice(0, -entity[0].length);
        node.children = [{ type: "text", value: kept }];
        node.url = node.url.slice(0, -entity[0].length);
        next.value = entity[0] + next.value;
      }
      out.push(node);
    }
    parent.children = mergeTexts(out);
  });
}

const LINK_HINT = /https?:\/\/|www\.|@/i;

/** Whether some text of the phrasing under `node` (outside links) could hold a literal link. */
function mayHoldLink(node: Nodes): boolean {
  if (node.type === "text") return LINK_HINT.test(node.value);
  if (node.type === "link" || !("children" in node)) return false;
  return (node.children as Nodes[]).some(mayHoldLink);
}

// The pass runs over each block of text that could hold a literal link, not the
// whole tree: most text holds none, and looking costs as much as the parse.
function literalLinks(node: Nodes): void {
  if (node.type === "paragraph" || node.type === "heading" || node.type === "tableCell") {
    if (mayHoldLink(node)) literalLinksIn(node);
    return;
  }
  if ("children" in node) for (const child of node.children as Nodes[]) literalLinks(child);
}

/** What an image shows as its description: its label's text without the marks. */
function altText(tokens: readonly Token[] | null): string {
  let alt = "";
  for (const token of tokens ?? []) {
    if (token.type === "image") alt += altText(token.children);
    else if (token.type === "softbreak") alt += "\n";
    else if (token.type !== "hardbreak") alt += token.content;
  }
  return alt;
}

type PhrasingParent = { children: PhrasingContent[] };

/** A token's attribute as text (markdown-it also keeps numbers there). */
function attr(token: Token, name: string): string | null {
  const value = token.attrGet(name);
  return value === null ? null : String(value);
}

function pushText(into: PhrasingContent[], value: string): void {
  const last = into[into.length - 1];
  if (last?.type === "text") last.value += value;
  else into.push({ type: "text", value });
}

function phrasing(tokens: readonly Token[] | null): PhrasingContent[] {
  const root: PhrasingParent = { children: [] };
  const stack: PhrasingParent[] = [root];
  for (const token of tokens ?? []) {
    const into = stack[stack.length - 1]!.children;
    switch (token.type) {
      case "text":
      case "text_special":
        pushText(into, token.content);
        break;
      case "softbreak":
        pushText(into, "\n");
        break;
      case "hardbreak":
        into.push({ type: "break" });
        break;
      case "code_inline":
        into.push({ type: "inlineCode", value: token.content });
        break;
      case "html_inline":
        into.push({ type: "html", value: token.content });
        break;
      case "em_open":
      case "strong_open":
      case "s_open": {
        const node = { type: token.type === "em_open" ? "emphasis" : token.type === "strong_open" ? "strong" : "delete", children: [] };
        into.push(node as PhrasingContent);
        stack.push(node as PhrasingParent);
        break;
      }
      case "link_open": {
        const link: Link = { type: "link", url: attr(token, "href") ?? "", title: attr(token, "title"), children: [] };
        written.add(link);
        into.push(link);
        stack.push(link);
        break;
      }
      case "link_close":
      case "em_close":
      case "strong_close":
      case "s_close":
        stack.pop();
        break;
      case "image": {
        const image: Image = { type: "image", url: attr(token, "src") ?? "", title: attr(token, "title"), alt: altText(token.children) };
        into.push(image);
        break;
      }
      default:
        break;
    }
  }
  return root.children;
}

type FlowParent = { children: RootContent[] };

interface OpenList {
  node: List;
  level: number;
  sawParagraph: boolean;
  /** The line after each item, to tell an item that ended in a blank line. */
  itemEnds: number[];
}

const ALIGN = /text-align:(left|right|center)/;

/** The syntax tree of a markdown-it token stream; `isBlankLine` tells list looseness where no paragraph does. */
function flowTree(tokens: readonly Token[], isBlankLine: (line: number) => boolean): Root {
  const root: Root = { type: "root", children: [] };
  const stack: FlowParent[] = [root];
  const lists: OpenList[] = [];
  let phrasingParent: PhrasingParent | undefined;
  let table: Table | undefined;
  const open = (node: RootContent & FlowParent) => {
    stack[stack.length - 1]!.children.push(node);
    stack.push(node);
  };
  const add = (node: RootContent) => stack[stack.length - 1]!.children.push(node);
  for (const token of tokens) {
    switch (token.type) {
      case "inline":
        if (phrasingParent) phrasingParent.children = phrasing(token.children);
        break;
      case "paragraph_open": {
        const paragraph: Paragraph = { type: "paragraph", children: [] };
        const list = lists[lists.length - 1];
        // markdown-it hides the paragraphs of a tight list, the item's own ones only.
        if (list && token.level === list.level + 2) {
          list.sawParagraph = true;
          if (!token.hidden) list.node.spread = true;
        }
        add(paragraph);
        phrasingParent = paragraph;
        break;
      }
      case "heading_open": {
        const heading: Heading = { type: "heading", depth: Number(token.tag.slice(1)) as Heading["depth"], children: [] };
        add(heading);
        phrasingParent = heading;
        break;
      }
      case "paragraph_close":
      case "heading_close":
        phrasingParent = undefined;
        break;
      case "blockquote_open":
        open({ type: "blockquote", children: [] } as Blockquote);
        break;
      case "bullet_list_open":
      case "ordered_list_open": {
        const ordered = token.type === "ordered_list_open";
        const start = ordered ? Number(token.attrGet("start") ?? 1) : null;
        const node: List = { type: "list", ordered, start, spread: false, children: [] };
        open(node as List & FlowParent);
        lists.push({ node, level: token.level, sawParagraph: false, itemEnds: [] });
        break;
      }
      case "bullet_list_close":
      case "ordered_list_close": {
        const list = lists.pop()!;
        // Without a paragraph of its own the list's looseness shows only in blank lines between its items.
        if (!list.sawParagraph) list.node.spread = list.itemEnds.slice(0, -1).some((end) => isBlankLine(end - 1));
        stack.pop();
        break;
      }
      case "list_item_open": {
        const item: ListItem = { type: "listItem", spread: false, children: [] };
        const task = token.meta as { checked?: boolean } | null;
        if (typeof task?.checked === "boolean") item.checked = task.checked;
        open(item as ListItem & FlowParent);
        if (token.map) lists[lists.length - 1]!.itemEnds.push(token.map[1]);
        break;
      }
      case "blockquote_close":
      case "list_item_close":
        stack.pop();
        break;
      case "fence": {
        const info = reader!.utils.unescapeAll(token.info).trim();
        const space = info.search(/\s/);
        const lang = space < 0 ? info : info.slice(0, space);
        const meta = space < 0 ? "" : info.slice(space).trim();
        add({ type: "code", lang: lang || null, meta: meta || null, value: token.content.replace(/\n$/, "") } as Code);
        break;
      }
      case "code_block":
        add({ type: "code", lang: null, meta: null, value: token.content.replace(/\n+$/, "") } as Code);
        break;
      case "hr":
        add({ type: "thematicBreak" });
        break;
      case "html_block":
        add({ type: "html", value: token.content.replace(/\n+$/, "") } as Html);
        break;
      case "table_open":
        table = { type: "table", align: [], children: [] };
        add(table);
        break;
      case "tr_open":
        table!.children.push({ type: "tableRow", children: [] } as TableRow);
        break;
      case "th_open":
      case "td_open": {
        const cell: TableCell = { type: "tableCell", children: [] };
        const row = table!.children[table!.children.length - 1]!;
        if (token.type === "th_open")
          table!.align!.push((ALIGN.exec(attr(token, "style") ?? "")?.[1] as "left" | "right" | "center" | undefined) ?? null);
        row.children.push(cell);
        phrasingParent = cell;
        break;
      }
      case "th_close":
      case "td_close":
        phrasingParent = undefined;
        break;
      case "table_close":
        table = undefined;
        break;
      default:
        break;
    }
  }
  return root;
}

export interface ReadTree {
  tree: Root;
  /** The link reference definitions the text made (with those given), under markdown-it's normalized labels. */
  references: References;
}

/**
 * The CommonMark + GFM syntax tree of `markdown` (tables, task items, strike-through
 * with two tildes, literal links); `references` are the file's definitions, which
 * win over the text's own (the first definition of a label in the file wins).
 */
export function readMarkdownTree(markdown: string, references?: References): ReadTree {
  reader ??= createReader();
  // A label's first definition in the file wins: those given come first, and
  // markdown-it keeps the first definition it sees.
  const env: { references?: References } = references ? { references: { ...references } } : {};
  const tokens = reader.parse(markdown, env);
  const own = env.references ?? {};
  // markdown-it drops what lies deeper than its nesting limit; such a text is read
  // by the syntax-tree library instead, slower but whole.
  const limit = reader.options.maxNesting - 1;
  if (tokens.some((token) => token.level >= limit)) return { tree: parseMarkdownTree(markdown), references: {} };
  const tree = flowTree(tokens, blankLineTest(markdown));
  literalLinks(tree);
  return { tree, references: own };
}

function blankLineTest(markdown: string): (line: number) => boolean {
  let lines: string[] | undefined;
  return (line) => {
    lines ??= markdown.split("\n");
    return (lines[line] ?? "").trim() === "";
  };
}
