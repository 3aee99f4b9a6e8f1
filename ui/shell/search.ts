// What the sidebar's search needs besides the host: which queries are worth
// sending, which hits may be shown, and how the host's marked snippets read.

import { MAX_SEARCH_HITS } from "../foundations/commands.generated";
import type { SearchHit } from "../foundations/wireTypes";

export type { SearchHit } from "../foundations/wireTypes";

export const SEARCH_DELAY_MS = 200;

export function isBlankQuery(query: string): boolean {
  return query.trim() === "";
}

/** Hits of pages in the bin stay out of the list; the host's order is kept. */
export function visibleHits(hits: readonly SearchHit[], binned: ReadonlySet<string>): SearchHit[] {
  return hits.filter((hit) => !binned.has(hit.id));
}

/**
 * How many pages the list says matched: the visible hits, with a "+" when the
 * host stopped at its limit, since more pages may match than it returned.
 */
export function matchCount(visible: number, returned: number): string {
  return returned >= MAX_SEARCH_HITS ? `${visible}+` : String(visible);
}

export interface SnippetPart {
  text: string;
  marked: boolean;
}

/**
 * Splits a snippet at the host's "[" … "]" marks. A bracket without its
 * partner is page text, not a mark, so it stays visible as typed.
 */
export function snippetParts(snippet: string): SnippetPart[] {
  const parts: SnippetPart[] = [];
  const push = (text: string, marked: boolean) => {
    if (text === "") return;
    const last = parts[parts.length - 1];
    if (last && last.marked === marked) last.text += text;
    else parts.push({ text, marked });
  };
  let rest = snippet;
  for (;;) {
    const open = rest.indexOf("[");
    const close = open < 0 ? -1 : rest.indexOf("]", open + 1);
    if (open < 0 || close < 0) {
      push(rest, false);
      return parts;
    }
    push(rest.slice(0, open), false);
    push(rest.slice(open + 1, close), true);
    rest = rest.slice(close + 1);
  }
}
