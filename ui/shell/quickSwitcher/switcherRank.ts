// Which pages the quick switcher offers for what the user typed, best first.
// Kept free of React and of the DOM: it runs on every keystroke over every page
// of the workspace, so the titles are folded once per manifest and each
// keystroke only compares plain strings.

import { isFolder, type PageNode } from "../tree";

export interface SwitcherEntry {
  id: string;
  title: string;
  icon?: string;
  /** Titles of the folders and pages above it, outermost first. */
  trail: string[];
  /** The title folded for comparing (see `fold`). */
  key: string;
  /** Position in the tree, depth-first: the last tie-breaker. */
  order: number;
  /** Set for a folder (only where folders are offered). */
  folder?: true;
}

// How a title meets the query, best first.
const Tier = { Prefix: 0, WordStart: 1, Inside: 2, AllWords: 3, Scattered: 4 } as const;
type Tier = (typeof Tier)[keyof typeof Tier];

/**
 * Lower case without accents, so "cafe" finds "Café" and "strasse" finds
 * "Straße"; runs of white space become one space.
 */
export function fold(text: string): string {
  return text
    .normalize("NFD")
    .replace(/\p{M}+/gu, "")
    .toLowerCase()
    .replace(/ß/g, "ss")
    .replace(/\s+/g, " ")
    .trim();
}

/** Every page of the tree (folders left out), in tree order, ready for ranking. */
export function switcherEntries(tree: readonly PageNode[], untitled: string): SwitcherEntry[] {
  return rankableNodes(tree, untitled, { folders: false, skip: null });
}

/**
 * Where a node can move to: every page and folder except the node itself and
 * what lies inside it (a node never moves into its own subtree), in tree order.
 */
export function moveTargets(tree: readonly PageNode[], movedId: string, untitled: string): SwitcherEntry[] {
  return rankableNodes(tree, untitled, { folders: true, skip: movedId });
}

function rankableNodes(tree: readonly PageNode[], untitled: string, options: { folders: boolean; skip: string | null }): SwitcherEntry[] {
  const entries: SwitcherEntry[] = [];
  const walk = (list: readonly PageNode[], trail: string[]) => {
    for (const node of list) {
      if (node.id === options.skip) continue;
      const title = node.title || untitled;
      const folder = isFolder(node);
      if (!folder || options.folders) {
        const entry: SwitcherEntry = { id: node.id, title, icon: node.icon, trail, key: fold(title), order: entries.length };
        if (folder) entry.folder = true;
        entries.push(entry);
      }
      if (node.children.length > 0) walk(node.children, [...trail, title]);
    }
  };
  walk(tree, []);
  return entries;
}

const isWordChar = (char: string) => /[\p{L}\p{N}]/u.test(char);

/** Whether an occurrence of the query from `first` on (the first one past the start) begins a word. */
function startsWord(key: string, query: string, first: number): boolean {
  for (let at = first; at > 0; at = key.indexOf(query, at + 1)) {
    if (!isWordChar(key[at - 1]!)) return true;
  }
  return false;
}

/**
 * The letters of the query in order, anywhere in the key: how far apart the
 * first and last of them lie (the tighter the better), or -1 when they are not all there.
 */
function scatteredSpan(key: string, letters: readonly string[]): number {
  let from = 0;
  let first = -1;
  for (const letter of letters) {
    const at = key.indexOf(letter, from);
    if (at < 0) return -1;
    if (first < 0) first = at;
    from = at + letter.length;
  }
  return from - first;
}

interface Match {
  entry: SwitcherEntry;
  tier: Tier;
  span: number;
}

/**
 * Fills `into` with how the entry meets the query; false when it does not.
 * Filled in place because most entries of a large pool never make the list:
 * a fresh record for each would be garbage the next keystroke waits for.
 */
function match(into: Match, entry: SwitcherEntry, query: string, words: string[], letters: readonly string[]): boolean {
  const key = entry.key;
  into.entry = entry;
  into.span = 0;
  // One search of the key tells the first three tiers apart; most keys of a large pool hold no
  // occurrence at all and are looked through once instead of three times.
  const at = key.startsWith(query) ? 0 : key.indexOf(query, 1);
  if (at === 0) into.tier = Tier.Prefix;
  else if (at > 0) into.tier = startsWord(key, query, at) ? Tier.WordStart : Tier.Inside;
  else if (words.length > 1 && words.every((word) => key.includes(word))) into.tier = Tier.AllWords;
  else {
    into.tier = Tier.Scattered;
    into.span = scatteredSpan(key, letters);
    return into.span >= 0;
  }
  return true;
}

export interface Ranking {
  /** The pages to show, best first. */
  shown: SwitcherEntry[];
  /** The folded query and every page it matched: where a longer query typed next needs to look. */
  query: string;
  pool: readonly SwitcherEntry[];
}

/**
 * The pages for the query, at most `limit`. A blank query lists the recently
 * opened pages (newest first), then the rest in tree order. Otherwise a page
 * whose title starts with the query comes before one where a word starts with
 * it, then one holding it anywhere, then one holding all its words, then one
 * holding its letters in order; within each of these, recently opened pages
 * come first, then tighter scattered matches, shorter titles, tree order.
 */
export function rankPages(query: string, entries: readonly SwitcherEntry[], recent: readonly string[], limit = 50): SwitcherEntry[] {
  return rankWithin(query, entries, recent, limit).shown;
}

/**
 * As `rankPages`, but a query that extends the one `before` was ranked for
 * looks only at the pages that one matched: whatever meets the longer query in
 * any way also meets its beginning, so typing on narrows instead of starting over.
 */
export function rankWithin(query: string, entries: readonly SwitcherEntry[], recent: readonly string[], limit = 50, before?: Ranking): Ranking {
  const recency = new Map(recent.map((id, index) => [id, index]));
  const recencyOf = (entry: SwitcherEntry) => recency.get(entry.id) ?? Number.MAX_SAFE_INTEGER;
  const folded = fold(query);
  if (folded === "") {
    const shown = [...entries].sort((a, b) => recencyOf(a) - recencyOf(b) || a.order - b.order).slice(0, limit);
    return { shown, query: folded, pool: entries };
  }
  const words = folded.split(" ");
  const letters = [...folded.replace(/ /g, "")];
  const narrowing = before !== undefined && before.query !== "" && folded.startsWith(before.query);
  const pool: SwitcherEntry[] = [];
  // The best `limit` so far, best first: a large pool is never sorted whole.
  const top: Match[] = [];
  const better = (a: Match, b: Match) =>
    a.tier - b.tier ||
    recencyOf(a.entry) - recencyOf(b.entry) ||
    a.span - b.span ||
    a.entry.key.length - b.entry.key.length ||
    a.entry.order - b.entry.order;
  const found: Match = { entry: entries[0]!, tier: Tier.Prefix, span: 0 };
  for (const entry of narrowing ? before.pool : entries) {
    if (!match(found, entry, folded, words, letters)) continue;
    pool.push(entry);
    if (top.length === limit && better(found, top[limit - 1]!) >= 0) continue;
    let low = 0;
    let high = top.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (better(found, top[middle]!) < 0) high = middle;
      else low = middle + 1;
    }
    top.splice(low, 0, { ...found });
    if (top.length > limit) top.pop();
  }
  return { shown: top.map((found) => found.entry), query: folded, pool };
}
