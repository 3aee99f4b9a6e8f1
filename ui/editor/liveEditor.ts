// How the shell reaches the editor of the open page for what only the live editor can do:
// read what it holds now (typing not yet saved included) and put a whole document in as one
// edit the user can undo. Like the hand-over, the editor registers itself while it is mounted.

import type { Block } from "./document";

export interface LiveEditor {
  /** The page whose blocks the editor holds and shows now; null between pages. */
  pageId(): string | null;
  /** The document as it is now, in its stored form. */
  document(): Block[];
  /** Replaces the whole document with `blocks` in one step that Undo takes back. */
  replaceDocument(blocks: readonly Block[]): void;
  focus(): void;
}

/** Where an editor puts itself while it is mounted; returns the way to take it back. */
export type RegisterLiveEditor = (live: LiveEditor) => () => void;

/** Told with the page's document just before a converted file goes into it. */
export type ImportWatcher = (current: Block[]) => void;

const importWatchers = new WeakMap<object, ImportWatcher>();

/** The import flows run outside the editor component; it tells them whom to tell here. */
export function watchImports(editor: object, watcher: ImportWatcher | null): void {
  if (watcher) importWatchers.set(editor, watcher);
  else importWatchers.delete(editor);
}

/** Called by an import into the open page right before its blocks go in. */
export function beforeImportInto(editor: object, current: () => Block[]): void {
  const watcher = importWatchers.get(editor);
  if (!watcher) return;
  try {
    watcher(current());
  } catch {
    // The history is a safety net: it never stands in the way of the import.
  }
}
