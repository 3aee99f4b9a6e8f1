// The page tree as the interface holds it: pure operations that never modify
// their input and copy only the path from the root to the node they change, so
// unchanged subtrees stay shared and React can skip them.

import type { PageNode } from "../foundations/wireTypes";

export type { Manifest, PageNode, TrashEntry } from "../foundations/wireTypes";

export type DropPosition = "before" | "after" | "inside";

export interface NodeLocation {
  parentId: string | null;
  index: number;
}

export function isFolder(node: Pick<PageNode, "kind">): boolean {
  return node.kind === "folder";
}

export function findNode(tree: readonly PageNode[], id: string): PageNode | undefined {
  for (const node of tree) {
    if (node.id === id) return node;
    const inner = findNode(node.children, id);
    if (inner) return inner;
  }
  return undefined;
}

/**
 * Rebuilds only the path to the first node (pre-order) with the id, replacing
 * it by what `change` returns (null removes it). The input comes back as it
 * is when no node has the id, so callers can tell "nothing happened" by identity.
 */
function mapNode(tree: PageNode[], id: string, change: (node: PageNode) => PageNode | null): { tree: PageNode[]; found: boolean } {
  for (let i = 0; i < tree.length; i++) {
    const node = tree[i]!;
    if (node.id === id) {
      const replaced = change(node);
      const copy = tree.slice();
      if (replaced) copy[i] = replaced;
      else copy.splice(i, 1);
      return { tree: copy, found: true };
    }
    const inner = mapNode(node.children, id, change);
    if (inner.found) {
      const copy = tree.slice();
      copy[i] = { ...node, children: inner.tree };
      return { tree: copy, found: true };
    }
  }
  return { tree, found: false };
}

export function appendNode(tree: PageNode[], node: PageNode, parentId: string | null): PageNode[] {
  if (parentId === null) return [...tree, node];
  return mapNode(tree, parentId, (parent) => ({ ...parent, children: [...parent.children, node] })).tree;
}

export function removeNode(tree: PageNode[], id: string): PageNode[] {
  return mapNode(tree, id, () => null).tree;
}

export function renameNode(tree: PageNode[], id: string, title: string): PageNode[] {
  return mapNode(tree, id, (node) => ({ ...node, title })).tree;
}

/** Lays the patch over the node; a field the patch sets to undefined is removed. */
export function patchNode(tree: PageNode[], id: string, patch: Partial<PageNode>): PageNode[] {
  return mapNode(tree, id, (node) => {
    const next: Record<string, unknown> = { ...node };
    for (const [key, value] of Object.entries(patch)) {
      if (value === undefined) delete next[key];
      else next[key] = value;
    }
    return next as unknown as PageNode;
  }).tree;
}

const indexes = new WeakMap<readonly PageNode[], ReadonlyMap<string, PageNode>>();

/**
 * Every node of the tree by id, the first in pre-order where an id repeats. Built once per tree
 * (trees are never modified, so a tree's index never goes stale) for callers that look up many
 * ids in the same tree, where a walk per id would cost the tree's size each time.
 */
export function nodeIndex(tree: readonly PageNode[]): ReadonlyMap<string, PageNode> {
  const known = indexes.get(tree);
  if (known) return known;
  const index = new Map<string, PageNode>();
  const walk = (list: readonly PageNode[]) => {
    for (const node of list) {
      if (!index.has(node.id)) index.set(node.id, node);
      walk(node.children);
    }
  };
  walk(tree);
  indexes.set(tree, index);
  return index;
}

export function locateNode(tree: readonly PageNode[], id: string, parentId: string | null = null): NodeLocation | undefined {
  for (let index = 0; index < tree.length; index++) {
    const node = tree[index]!;
    if (node.id === id) return { parentId, index };
    const inner = locateNode(node.children, id, node.id);
    if (inner) return inner;
  }
  return undefined;
}

function clampedInsert(list: PageNode[], node: PageNode, index: number): PageNode[] {
  const at = Math.max(0, Math.min(Number.isFinite(index) ? Math.trunc(index) : list.length, list.length));
  const copy = list.slice();
  copy.splice(at, 0, node);
  return copy;
}

/** Undefined when the parent is not in the tree. */
export function insertNodeAt(tree: PageNode[], node: PageNode, parentId: string | null, index: number): PageNode[] | undefined {
  if (parentId === null) return clampedInsert(tree, node, index);
  const result = mapNode(tree, parentId, (parent) => ({ ...parent, children: clampedInsert(parent.children, node, index) }));
  return result.found ? result.tree : undefined;
}

export function collectPageIds(node: PageNode): string[] {
  const ids: string[] = [];
  const walk = (current: PageNode) => {
    if (!isFolder(current)) ids.push(current.id);
    for (const child of current.children) walk(child);
  };
  walk(node);
  return ids;
}

// The derived lists are kept per node for the top levels of the tree. An edit copies only the
// path to the node it changes, so afterwards the lists of every other top-level subtree are still
// here, and a workspace of many thousand pages is not walked whole for each edit. Deeper nodes are
// walked each time, which keeps what is held to a few times the number of nodes however deep the
// tree goes.
const CACHED_LEVELS = 2;
const pagesBelow = new WeakMap<PageNode, readonly PageNode[]>();
const tagsBelow = new WeakMap<PageNode, ReadonlyMap<string, number> | null>();

function collectPages(node: PageNode, level: number, into: PageNode[]): void {
  // A node without children costs less to look at than to keep.
  if (level >= CACHED_LEVELS || node.children.length === 0) {
    if (!isFolder(node)) into.push(node);
    for (const child of node.children) collectPages(child, level + 1, into);
    return;
  }
  let below = pagesBelow.get(node);
  if (!below) {
    const own: PageNode[] = [];
    if (!isFolder(node)) own.push(node);
    for (const child of node.children) collectPages(child, level + 1, own);
    pagesBelow.set(node, own);
    below = own;
  }
  for (const page of below) into.push(page);
}

export function flattenPages(tree: readonly PageNode[]): PageNode[] {
  const pages: PageNode[] = [];
  for (const node of tree) collectPages(node, 0, pages);
  return pages;
}

export function nodesWithTag(tree: readonly PageNode[], tag: string): PageNode[] {
  const found: PageNode[] = [];
  const walk = (list: readonly PageNode[]) => {
    for (const node of list) {
      if (node.tags?.includes(tag)) found.push(node);
      walk(node.children);
    }
  };
  walk(tree);
  return found;
}

export interface TagCount {
  tag: string;
  count: number;
}

function addCounts(into: Map<string, number>, counts: ReadonlyMap<string, number>): void {
  for (const [tag, count] of counts) into.set(tag, (into.get(tag) ?? 0) + count);
}

/** How many nodes of the subtree carry each tag; null for a subtree without tags, as most are. */
function countBelow(node: PageNode, level: number): ReadonlyMap<string, number> | null {
  const kept = level < CACHED_LEVELS && node.children.length > 0;
  if (kept) {
    const cached = tagsBelow.get(node);
    if (cached !== undefined) return cached;
  }
  let counts: Map<string, number> | null = null;
  if (node.tags?.length) {
    counts = new Map();
    // A node listing a tag twice still carries it once.
    for (const tag of new Set(node.tags)) counts.set(tag, 1);
  }
  for (const child of node.children) {
    const below = countBelow(child, level + 1);
    if (below) addCounts((counts ??= new Map()), below);
  }
  if (kept) tagsBelow.set(node, counts);
  return counts;
}

export function countTags(tree: readonly PageNode[]): TagCount[] {
  const counts = new Map<string, number>();
  for (const node of tree) {
    const below = countBelow(node, 0);
    if (below) addCounts(counts, below);
  }
  const collator = new Intl.Collator();
  return [...counts].map(([tag, count]) => ({ tag, count })).sort((a, b) => collator.compare(a.tag, b.tag));
}

/** Places the node relative to the target; the tree comes back unchanged when the target is missing. */
export function placeNode(tree: PageNode[], node: PageNode, targetId: string, position: DropPosition): PageNode[] {
  if (position === "inside") return appendNode(tree, node, targetId);
  const location = locateNode(tree, targetId);
  if (!location) return tree;
  const index = position === "before" ? location.index : location.index + 1;
  return insertNodeAt(tree, node, location.parentId, index) ?? tree;
}

function contains(node: PageNode, id: string): boolean {
  return node.children.some((child) => child.id === id || contains(child, id));
}

/**
 * Moves a node next to or into a target. Moves onto the node itself, into its
 * own subtree, of a node no longer in the tree, or to a target that is gone
 * return the very same tree, which the caller reads as "nothing to write".
 */
export function moveNode(tree: PageNode[], movedId: string, targetId: string, position: DropPosition): PageNode[] {
  if (movedId === targetId) return tree;
  const moved = findNode(tree, movedId);
  if (!moved || contains(moved, targetId)) return tree;
  const without = removeNode(tree, movedId);
  if (!findNode(without, targetId)) return tree;
  return placeNode(without, moved, targetId, position);
}

/** The drop position from the pointer's offset y inside a row of height h. */
export function dropPosition(y: number, height: number, kind: string): DropPosition {
  const band = kind === "folder" ? 0.3 : 0.25;
  if (y < height * band) return "before";
  if (y > height * (1 - band)) return "after";
  return "inside";
}
