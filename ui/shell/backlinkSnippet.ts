// The sentence of a linking page that holds its link, as the linked references show it. Found
// in the page's own document, so the link is known by its place, not guessed from its words.

import { inlineContent, inlineText, type Block } from "../editor/document";

/** The words before the link, the link's own text and the words after it, each trimmed to fit. */
export interface BacklinkSnippet {
  before: string;
  link: string;
  after: string;
}

const MAX_BEFORE = 70;
const MAX_AFTER = 90;
const MAX_LINK = 80;
const ELLIPSIS = "…";
/** Where a sentence ends: its closing mark followed by a space (or the end of the text). */
const SENTENCE_END = /[.!?…]["'”’)\]]*(?=\s|$)/g;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/** The first block (children after their parent; table cells don't link) holding a page link to `pageId`. */
function findLink(blocks: unknown, pageId: string): { text: string; start: number; end: number } | null {
  if (!Array.isArray(blocks)) return null;
  for (const block of blocks) {
    if (!isObject(block)) continue;
    const content = inlineContent(block as unknown as Block);
    if (content) {
      let offset = 0;
      for (const item of content) {
        const text = inlineText([item]);
        if (isObject(item) && item.type === "pageLink" && isObject(item.props) && item.props.pageId === pageId) {
          return { text: inlineText(content), start: offset, end: offset + text.length };
        }
        offset += text.length;
      }
    }
    const inChildren = findLink(block.children, pageId);
    if (inChildren) return inChildren;
  }
  return null;
}

function lastSentenceEnd(text: string): number {
  let end = 0;
  for (const match of text.matchAll(SENTENCE_END)) end = match.index + match[0].length;
  return end;
}

function firstSentenceEnd(text: string): number {
  SENTENCE_END.lastIndex = 0;
  const match = SENTENCE_END.exec(text);
  return match ? match.index + match[0].length : text.length;
}

/** The start of a text at most `max` long, cut at a word. */
function keepStart(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  if (text[max] === " ") return cut.trimEnd() + ELLIPSIS;
  const space = cut.lastIndexOf(" ");
  return (space > max / 2 ? cut.slice(0, space) : cut).trimEnd() + ELLIPSIS;
}

/** The end of a text at most `max` long, cut at a word. */
function keepEnd(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(text.length - max);
  if (text[text.length - max - 1] === " ") return ELLIPSIS + cut.trimStart();
  const space = cut.indexOf(" ");
  return ELLIPSIS + (space >= 0 && space < max / 2 ? cut.slice(space + 1) : cut).trimStart();
}

/**
 * The sentence around the first link to `pageId` in a document, bounded on both sides of the
 * link; null when the document holds no such link (the index may be older than the file).
 */
export function backlinkSnippet(blocks: unknown, pageId: string): BacklinkSnippet | null {
  const found = findLink(blocks, pageId);
  if (!found) return null;
  const { text, start, end } = found;
  const lead = text.slice(0, start);
  const before = lead.slice(lastSentenceEnd(lead)).replace(/\s+/g, " ").trimStart();
  const tail = text.slice(end);
  const after = tail.slice(0, firstSentenceEnd(tail)).replace(/\s+/g, " ").trimEnd();
  return {
    before: keepEnd(before, MAX_BEFORE),
    link: keepStart(text.slice(start, end), MAX_LINK),
    after: keepStart(after, MAX_AFTER),
  };
}
