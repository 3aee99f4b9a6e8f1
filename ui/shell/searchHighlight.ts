// After a search hit is opened, the first place in the page where one of the
// searched words starts is highlighted and scrolled into view, so the user sees
// why the page matched. The editor draws its content after it is created, so the
// page column is watched until that place appears (or for a few seconds).

const HIGHLIGHT = "fv-search-match";
const WAIT_MS = 5000;

/** The searched words, lower-cased: the host matches each as the start of a word. */
export function searchWords(query: string): string[] {
  return query
    .toLowerCase()
    .split(/[^\p{L}\p{N}]+/u)
    .filter((word) => word !== "");
}

const isWordChar = (char: string | undefined) => char !== undefined && /[\p{L}\p{N}]/u.test(char);

/** The first place in the text under `root` where one of the words starts a word, or null. */
export function firstMatch(root: Node, words: readonly string[]): Range | null {
  if (words.length === 0) return null;
  const walker = root.ownerDocument!.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.textContent ?? "";
    const lower = text.toLowerCase();
    // Lower-casing can change a text's length; such a node is compared as it is.
    const haystack = lower.length === text.length ? lower : text;
    let best = -1;
    let length = 0;
    for (const word of words) {
      for (let at = haystack.indexOf(word); at >= 0; at = haystack.indexOf(word, at + 1)) {
        if (isWordChar(haystack[at - 1])) continue;
        if (best < 0 || at < best) [best, length] = [at, word.length];
        break;
      }
    }
    if (best >= 0) {
      const range = root.ownerDocument!.createRange();
      range.setStart(node, best);
      range.setEnd(node, best + length);
      return range;
    }
  }
  return null;
}

let stopWatching: (() => void) | null = null;

/** Drops the highlight and stops waiting for one. */
export function clearSearchHighlight(): void {
  stopWatching?.();
  stopWatching = null;
  if (typeof CSS !== "undefined" && "highlights" in CSS) CSS.highlights.delete(HIGHLIGHT);
}

function show(range: Range): void {
  if (typeof CSS !== "undefined" && "highlights" in CSS && typeof Highlight !== "undefined") {
    CSS.highlights.set(HIGHLIGHT, new Highlight(range));
  }
  range.startContainer.parentElement?.scrollIntoView({ block: "center" });
  // The next key or click is the user moving on: the mark has done its work.
  const done = () => clearSearchHighlight();
  document.addEventListener("keydown", done, { once: true, capture: true });
  document.addEventListener("pointerdown", done, { once: true, capture: true });
  stopWatching = () => {
    document.removeEventListener("keydown", done, { capture: true });
    document.removeEventListener("pointerdown", done, { capture: true });
  };
}

// The editor of the page on screen; between pages the editor stays, hidden, outside the shown column.
const shownEditor = () => document.querySelector('[data-testid="page-column"] [contenteditable]');

/**
 * Called as a search hit is opened: waits for the page's editor to show the next
 * page (not the page open now) and marks the first match in it.
 */
export function highlightAfterOpening(query: string): void {
  clearSearchHighlight();
  const words = searchWords(query);
  if (words.length === 0) return;
  const before = shownEditor();
  // The same editor shows the next page once it has been off screen while that page loaded.
  let left = before === null;
  const look = () => {
    const editor = shownEditor();
    if (editor === null) left = true;
    if (editor === null || (editor === before && !left)) return false;
    const range = firstMatch(editor, words);
    if (range === null) return false;
    stopWatching?.();
    show(range);
    return true;
  };
  const observer = new MutationObserver(() => void look());
  const timer = setTimeout(() => clearSearchHighlight(), WAIT_MS);
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  stopWatching = () => {
    observer.disconnect();
    clearTimeout(timer);
  };
}
