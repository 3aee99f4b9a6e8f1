// The structural edits as pure steps from one manifest to the next. The shell
// applies each to the manifest current when the edit runs and writes the result.

import { documentTitle, needsVisualsVersion, VISUALS_MIN_APP_VERSION } from "../editor/document";
import {
  appendNode,
  collectPageIds,
  findNode,
  insertNodeAt,
  locateNode,
  moveNode,
  removeNode,
  renameNode,
  type DropPosition,
  type Manifest,
  type PageNode,
  type TrashEntry,
} from "./tree";

export function newNodeId(): string {
  return crypto.randomUUID().toLowerCase();
}

export function withNode(manifest: Manifest, node: PageNode, parentId: string | null): Manifest {
  return { ...manifest, pages: appendNode(manifest.pages, node, parentId) };
}

/** The node right after the sibling, under the same parent; at the end of the top level when the sibling is not in the tree. */
export function withNodeAfter(manifest: Manifest, node: PageNode, siblingId: string): Manifest {
  const location = locateNode(manifest.pages, siblingId);
  const pages = location ? insertNodeAt(manifest.pages, node, location.parentId, location.index + 1) : undefined;
  return { ...manifest, pages: pages ?? appendNode(manifest.pages, node, null) };
}

export function withRename(manifest: Manifest, id: string, title: string): Manifest {
  return { ...manifest, pages: renameNode(manifest.pages, id, title) };
}

/** The same manifest when the move changes nothing (cycles, the node onto itself, missing nodes). */
export function withMove(manifest: Manifest, movedId: string, targetId: string, position: DropPosition): Manifest {
  const pages = moveNode(manifest.pages, movedId, targetId, position);
  return pages === manifest.pages ? manifest : { ...manifest, pages };
}

/**
 * The node moved to the end of the parent's children, or of the top level for
 * null; the same manifest when that is not possible (see `withMove`).
 */
export function withMovedUnder(manifest: Manifest, movedId: string, parentId: string | null): Manifest {
  if (parentId !== null) return withMove(manifest, movedId, parentId, "inside");
  const node = findNode(manifest.pages, movedId);
  if (!node) return manifest;
  return { ...manifest, pages: appendNode(removeNode(manifest.pages, movedId), node, null) };
}

/** Undefined when the node is not in the tree. */
export function withTrashed(manifest: Manifest, id: string, now: number): { manifest: Manifest; entry: TrashEntry } | undefined {
  const node = findNode(manifest.pages, id);
  const location = locateNode(manifest.pages, id);
  if (!node || !location) return undefined;
  const entry: TrashEntry = { node, parentId: location.parentId, index: location.index, deletedAt: now };
  return { manifest: { ...manifest, pages: removeNode(manifest.pages, id), trash: [entry, ...(manifest.trash ?? [])] }, entry };
}

function withoutEntry(manifest: Manifest, entry: TrashEntry): Manifest {
  const trash = (manifest.trash ?? []).filter((candidate) => candidate !== entry);
  const next: Manifest = { ...manifest, trash };
  if (trash.length === 0) delete next.trash;
  return next;
}

export function trashEntry(manifest: Manifest, id: string): TrashEntry | undefined {
  return (manifest.trash ?? []).find((entry) => entry.node.id === id);
}

/**
 * Puts a bin entry back where it was, clamped to the current siblings; when
 * its parent is gone (deleted, or itself in the bin) at the end of the root list.
 */
export function withRestored(manifest: Manifest, id: string): { manifest: Manifest; parentId: string | null } | undefined {
  const entry = trashEntry(manifest, id);
  if (!entry) return undefined;
  const inPlace = entry.parentId === null ? undefined : insertNodeAt(manifest.pages, entry.node, entry.parentId, entry.index);
  let pages: PageNode[];
  let parentId: string | null = null;
  if (entry.parentId === null) pages = insertNodeAt(manifest.pages, entry.node, null, entry.index)!;
  else if (inPlace) {
    pages = inPlace;
    parentId = entry.parentId;
  } else pages = appendNode(manifest.pages, entry.node, null);
  return { manifest: { ...withoutEntry(manifest, entry), pages }, parentId };
}

/** The manifest without the entry whose node has the id (the first such), or the same manifest. */
export function withEntryRemoved(manifest: Manifest, id: string): Manifest {
  const entry = trashEntry(manifest, id);
  return entry ? withoutEntry(manifest, entry) : manifest;
}

// An edit of the tree leaves the bin's list as it was: its page ids are gathered once per bin.
const binnedIds = new WeakMap<TrashEntry[], ReadonlySet<string>>();
const NOTHING_BINNED: ReadonlySet<string> = new Set();

/** Page ids inside the bin, for the lookup of page links and for search results. */
export function binnedPageIds(manifest: Manifest | null): ReadonlySet<string> {
  const trash = manifest?.trash;
  if (!trash?.length) return NOTHING_BINNED;
  let ids = binnedIds.get(trash);
  if (!ids) {
    const found = new Set<string>();
    for (const entry of trash) for (const id of collectPageIds(entry.node)) found.add(id);
    binnedIds.set(trash, found);
    ids = found;
  }
  return ids;
}

/**
 * What saving a page document changes in the manifest: the tree node's title
 * by the title rule, and the version a reader needs once a diagram or chart
 * appears. The same manifest comes back when nothing changes, so no write is due.
 */
export function manifestAfterSave(manifest: Manifest, pageId: string, document: unknown, untitled: string): { manifest: Manifest; title: string } {
  const node = findNode(manifest.pages, pageId);
  const current = node?.title ?? "";
  const title = documentTitle(document, current, untitled);
  let next = manifest;
  if (node && title !== current) next = withRename(next, pageId, title);
  if (!next.minAppVersion && needsVisualsVersion(document)) next = { ...next, minAppVersion: VISUALS_MIN_APP_VERSION };
  return { manifest: next, title };
}
