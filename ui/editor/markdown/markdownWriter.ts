import type { List, ListItem, PhrasingContent, RootContent } from "mdast";

/**
 * A direct writer for the forms nearly every page is made of: paragraphs,
 * headings, lists, quotes, fenced code and rules, with text that has nothing in
 * it that could read as Markdown syntax. It writes exactly what the general
 * writer writes for them, at a fraction of the cost, and gives up on the
 * top-level node holding anything else, which the general writer then writes:
 * tables, raw HTML, media, line breaks, and text with characters that need
 * escaping in that position.
 */

class Unsupported extends Error {}
const unsupported = (): never => {
  throw new Unsupported();
};

// Characters that never read as syntax in running text, whatever surrounds them;
// the few that do at the start of a line are checked there.
const PLAIN_TEXT = /^[\p{L}\p{N} ,.;:!&?'"%={}/()$+-]*$/u;
// The same for text of those characters in ASCII alone, which most text is and which a plain pattern tests faster.
const PLAIN_ASCII = /^[A-Za-z0-9 ,.;:!&?'"%={}/()$+-]*$/;
// Where those characters would read as syntax after all: a dot or colon the autolink
// literal extension would take, a character reference, an exclamation mark before a
// link. Tested with the last character of text just before, as the general writer
// sees it, and at the end, where the next node's first character is unknown.
const SYNTAX_WITHIN = /[Ww]{3}\.|[PSps]:\/|&[#A-Za-z]|[&!:]$/;
// What would start a list item, a rule, a heading underline or a list at the start of a line.
const LINE_START_SYNTAX = /^(?:\d+[.)]|[-+=]|:-)/;
const ALNUM = /[\p{L}\p{N}]/u;
const PLAIN_URL = /^[A-Za-z0-9/?=#._~%+,;@:-]+$/;
const PLAIN_LANGUAGE = /^[A-Za-z0-9_+.#-]+$/;
const SPACE = (code: number) => code === 32 || code === 9;

const isAttention = (node: PhrasingContent | undefined) => node?.type === "emphasis" || node?.type === "strong" || node?.type === "delete";
const SEQUENCE = { emphasis: "*", strong: "**", delete: "~~" } as const;

// Space or tab at the very start or end of a line would be dropped when read, so it is written as a reference.
const reference = (code: number) => "&#x" + code.toString(16).toUpperCase() + ";";

function text(value: string, before: string, atLineStart: boolean, atLineEnd: boolean): string {
  if (!(PLAIN_ASCII.test(value) || PLAIN_TEXT.test(value)) || SYNTAX_WITHIN.test(before + value)) unsupported();
  let out = value;
  if (atLineStart) {
    const rest = value.replace(/^[ \t]+/, "");
    if (LINE_START_SYNTAX.test(rest) || (atLineEnd && rest === "")) unsupported();
    if (rest !== value) out = reference(value.charCodeAt(0)) + value.slice(1);
  }
  if (atLineEnd && SPACE(out.charCodeAt(out.length - 1))) out = out.slice(0, -1) + reference(out.charCodeAt(out.length - 1));
  return out;
}

/** A mark whose content begins and ends with a letter or digit, next to no other mark, needs no encoding. */
function attentionEdgesSafe(node: PhrasingContent & { children: PhrasingContent[] }): boolean {
  const first = node.children[0];
  const last = node.children[node.children.length - 1];
  if (first?.type !== "text" || last?.type !== "text" || first.value === "" || last.value === "") return false;
  return (
    ALNUM.test(String.fromCodePoint(first.value.codePointAt(0)!)) && ALNUM.test(last.value.at(-1)!) && !/[\uDC00-\uDFFF]/.test(last.value.at(-1)!)
  );
}

function phrasing(nodes: readonly PhrasingContent[], lineStart: boolean, lineEnd: boolean): string {
  let out = "";
  for (let index = 0; index < nodes.length; index++) {
    const node = nodes[index]!;
    const first = index === 0 && lineStart;
    const last = index === nodes.length - 1 && lineEnd;
    switch (node.type) {
      case "text":
        out += text(node.value, nodes[index - 1]?.type === "text" ? out.slice(-1) : "", first, last);
        break;
      case "emphasis":
      case "strong":
      case "delete":
        if (!attentionEdgesSafe(node) || isAttention(nodes[index - 1]) || isAttention(nodes[index + 1])) unsupported();
        out += SEQUENCE[node.type] + phrasing(node.children, false, false) + SEQUENCE[node.type];
        break;
      case "inlineCode": {
        const value = node.value;
        if (value === "" || /[`\r\n]/.test(value) || SPACE(value.charCodeAt(0)) || SPACE(value.charCodeAt(value.length - 1))) unsupported();
        out += "`" + value + "`";
        break;
      }
      case "link": {
        if (node.title || !PLAIN_URL.test(node.url)) unsupported();
        const only = node.children.length === 1 ? node.children[0] : undefined;
        if (only?.type === "text" && (only.value === node.url || "mailto:" + only.value === node.url)) unsupported();
        out += "[" + phrasing(node.children, false, false) + "](" + node.url + ")";
        break;
      }
      default:
        unsupported();
    }
  }
  return out;
}

function indent(value: string, first: string, rest: string, blankFirst: string, blankRest: string): string {
  const lines = value.split("\n");
  for (let index = 0; index < lines.length; index++) {
    const line = lines[index]!;
    lines[index] = (line === "" ? (index === 0 ? blankFirst : blankRest) : index === 0 ? first : rest) + line;
  }
  return lines.join("\n");
}

function longestBacktickRun(value: string): number {
  let longest = 0;
  for (const run of value.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return longest;
}

/** Which bullet the list before a list used, so that the two stay apart. */
interface FlowState {
  lastBullet: string | undefined;
}

function list(node: List, state: FlowState): string {
  let bullet = node.ordered ? "." : "*";
  if (state.lastBullet === bullet) bullet = node.ordered ? ")" : "-";
  const start = typeof node.start === "number" && node.start > -1 ? node.start : 1;
  const items = node.children.map((item: ListItem, index) => {
    const first = item.children[0];
    // An item with no text of its own, or one opening with a rule, takes other markers.
    if (first?.type !== "paragraph") unsupported();
    const marker = node.ordered ? `${start + index}${bullet}` : bullet;
    const size = marker.length + 1;
    const check = typeof item.checked === "boolean" ? (item.checked ? "[x] " : "[ ] ") : "";
    const content = check + flow(item.children, item.spread ?? false);
    return indent(content, marker + " ", " ".repeat(size), marker, "");
  });
  state.lastBullet = bullet;
  return items.join(node.spread ? "\n\n" : "\n");
}

function joinInItem(left: RootContent, right: RootContent): string {
  // A list with a start other than one would read as part of the paragraph before it.
  if (left.type === "paragraph" && right.type === "list" && right.ordered && typeof right.start === "number" && right.start !== 1) return "\n\n";
  return "\n";
}

function node(child: RootContent, state: FlowState): string {
  switch (child.type) {
    case "paragraph":
      return phrasing(child.children, true, true);
    case "heading": {
      let value = phrasing(child.children, false, true);
      if (SPACE(value.charCodeAt(0))) value = reference(value.charCodeAt(0)) + value.slice(1);
      const sequence = "#".repeat(Math.max(Math.min(6, child.depth || 1), 1));
      return value ? sequence + " " + value : sequence;
    }
    case "thematicBreak":
      return "***";
    case "code": {
      if (child.meta || (child.lang && !PLAIN_LANGUAGE.test(child.lang))) unsupported();
      const raw = child.value || "";
      const sequence = "`".repeat(Math.max(longestBacktickRun(raw) + 1, 3));
      return sequence + (child.lang ?? "") + "\n" + (raw ? raw + "\n" : "") + sequence;
    }
    case "blockquote":
      return indent(flow(child.children as RootContent[], undefined), "> ", "> ", ">", ">");
    case "list":
      return list(child, state);
    default:
      return unsupported();
  }
}

/** Flow content of a container; `spread` is the item's looseness, undefined outside list items. */
function flow(children: readonly RootContent[], spread: boolean | undefined): string {
  const state: FlowState = { lastBullet: undefined };
  let out = "";
  for (let index = 0; index < children.length; index++) {
    const child = children[index]!;
    if (index > 0) out += spread === undefined || spread ? "\n\n" : joinInItem(children[index - 1]!, child);
    out += node(child, state);
    if (child.type !== "list") state.lastBullet = undefined;
  }
  return out;
}

/**
 * Top-level nodes as Markdown; each node the direct writer cannot take goes to
 * `general`, which writes one node on its own. Lists side by side share marker
 * state, so a page where such a list needs the general writer goes there whole.
 */
export function writeFlow(children: readonly RootContent[], general: (nodes: RootContent[]) => string): string {
  const state: FlowState = { lastBullet: undefined };
  const parts: string[] = [];
  for (let index = 0; index < children.length; index++) {
    const child = children[index]!;
    try {
      parts.push(node(child, state));
    } catch (error) {
      if (!(error instanceof Unsupported)) throw error;
      if (child.type === "list" && (children[index - 1]?.type === "list" || children[index + 1]?.type === "list")) {
        return general([...children]);
      }
      parts.push(general([child]));
      state.lastBullet = undefined;
    }
    if (child.type !== "list") state.lastBullet = undefined;
  }
  return parts.join("\n\n");
}
