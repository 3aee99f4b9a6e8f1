// How the sidebar tree remembers itself per workspace and follows the open
// page: which nodes are open, how far it is scrolled, and where to scroll so
// that a row comes into sight without the tree jumping when it already is.
//
// The view state is kept as the exceptions to a default: in a workspace whose
// folders start open, the nodes closed by hand; in a large one, whose folders
// start closed, the nodes opened by hand. Either list stays about as long as
// what the user did, whatever the size of the tree, and both are capped.

import { readStoredViewState, REMEMBERED_IDS_LIMIT, writeViewState, type WorkspaceViewState } from "./recentWorkspaces";
import type { Manifest, PageNode } from "./tree";

/**
 * Above this many nodes (pages and folders) a workspace opened for the first
 * time shows its folders closed: about ten screens of rows, past which an
 * all-open tree is more scrolling than overview. Smaller ones open as before.
 */
export const LARGE_TREE_NODES = 200;

/** How long the tree's scroll offset waits after the last scroll before it is stored. */
export const SCROLL_STORE_DELAY_MS = 300;

interface TreeShape {
  nodes: number;
  /** Ids of the nodes with children (the ones a disclosure opens or closes), pre-order. */
  parents: string[];
}

// The view state is stored on every page switch and every edit: a tree of many thousand nodes is
// walked once per manifest, and after an edit only along the path it changed. The shape of each
// subtree at the top two levels is kept (edits copy only the path to what they change); deeper
// ones are walked, so what is kept stays a few times the number of nodes however deep the tree is.
const shapes = new WeakMap<readonly PageNode[], TreeShape>();
const subtreeShapes = new WeakMap<PageNode, TreeShape>();
const KEPT_LEVELS = 2;

function addShape(node: PageNode, level: number, into: TreeShape): void {
  // A node without children costs less to look at than to keep.
  if (level >= KEPT_LEVELS || node.children.length === 0) {
    into.nodes++;
    if (node.children.length === 0) return;
    into.parents.push(node.id);
    for (const child of node.children) addShape(child, level + 1, into);
    return;
  }
  let below = subtreeShapes.get(node);
  if (!below) {
    below = { nodes: 1, parents: [node.id] };
    for (const child of node.children) addShape(child, level + 1, below);
    subtreeShapes.set(node, below);
  }
  into.nodes += below.nodes;
  for (const id of below.parents) into.parents.push(id);
}

function shapeOf(tree: readonly PageNode[]): TreeShape {
  let shape = shapes.get(tree);
  if (shape) return shape;
  shape = { nodes: 0, parents: [] };
  for (const node of tree) addShape(node, 0, shape);
  shapes.set(tree, shape);
  return shape;
}

/** Every node id of the tree and the bin: a node restored from the bin comes back as it was left. */
function knownIds(manifest: Manifest): Set<string> {
  const ids = new Set<string>();
  const walk = (list: readonly PageNode[]) => {
    for (const node of list) {
      ids.add(node.id);
      walk(node.children);
    }
  };
  walk(manifest.pages);
  for (const entry of manifest.trash ?? []) walk([entry.node]);
  return ids;
}

export function isLargeTree(tree: readonly PageNode[]): boolean {
  return shapeOf(tree).nodes > LARGE_TREE_NODES;
}

/**
 * The ids of the node's ancestors, from the top level down; undefined when
 * the node is not in the tree.
 */
export function ancestorIds(tree: readonly PageNode[], id: string): string[] | undefined {
  for (const node of tree) {
    if (node.id === id) return [];
    const inner = ancestorIds(node.children, id);
    if (inner) return [node.id, ...inner];
  }
  return undefined;
}

/** The collapsed set with the node's ancestors opened; the same set when none was closed. */
export function revealNode(tree: readonly PageNode[], id: string, collapsed: ReadonlySet<string>): ReadonlySet<string> {
  const closed = (ancestorIds(tree, id) ?? []).filter((ancestor) => collapsed.has(ancestor));
  if (closed.length === 0) return collapsed;
  const next = new Set(collapsed);
  for (const ancestor of closed) next.delete(ancestor);
  return next;
}

/**
 * The collapsed set a workspace opens with. Nothing stored (the first time, or
 * a damaged entry): a large tree starts with every folder closed, a small one
 * open. Ids no longer in the workspace are left out.
 */
export function collapsedAtOpen(manifest: Manifest, stored: WorkspaceViewState | null): Set<string> {
  if (stored === null) return new Set(isLargeTree(manifest.pages) ? shapeOf(manifest.pages).parents : []);
  if (stored.expanded !== undefined) {
    const open = new Set(stored.expanded);
    return new Set(shapeOf(manifest.pages).parents.filter((id) => !open.has(id)));
  }
  const known = knownIds(manifest);
  return new Set(stored.collapsed.filter((id) => known.has(id)));
}

/** The view state to store, in the form that keeps it short for this tree. */
export function viewStateFor(manifest: Manifest, selectedId: string | null, collapsed: ReadonlySet<string>, scrollTop: number): WorkspaceViewState {
  if (isLargeTree(manifest.pages)) {
    // Over the cap, the last in tree order start closed again.
    const expanded = shapeOf(manifest.pages)
      .parents.filter((id) => !collapsed.has(id))
      .slice(0, REMEMBERED_IDS_LIMIT);
    return { selectedId, collapsed: [], expanded, scrollTop };
  }
  const known = knownIds(manifest);
  // In the order they were closed: over the cap, the newest stay.
  const closed = [...collapsed].filter((id) => known.has(id)).slice(-REMEMBERED_IDS_LIMIT);
  return { selectedId, collapsed: closed, scrollTop };
}

// ---- the scroll offset ----

// Scrolling fires many times a second: the offset is held here and stored once
// scrolling pauses, or at once when the window goes or the tree is taken down.
const pendingScroll = new Map<string, number>();
let scrollTimer: ReturnType<typeof setTimeout> | null = null;

function storeScroll(path: string, scrollTop: number): void {
  const stored = readStoredViewState(path);
  writeViewState(path, { ...(stored ?? { selectedId: null, collapsed: [] }), scrollTop });
}

/** Stores every scroll offset still waiting. */
export function flushTreeScroll(): void {
  if (scrollTimer !== null) clearTimeout(scrollTimer);
  scrollTimer = null;
  for (const [path, scrollTop] of pendingScroll) storeScroll(path, scrollTop);
  pendingScroll.clear();
}

export function rememberTreeScroll(path: string, scrollTop: number): void {
  const top = Math.max(0, Math.round(scrollTop));
  if (pendingScroll.get(path) === top) return;
  pendingScroll.set(path, top);
  if (scrollTimer !== null) clearTimeout(scrollTimer);
  scrollTimer = setTimeout(flushTreeScroll, SCROLL_STORE_DELAY_MS);
}

export function rememberedTreeScroll(path: string): number {
  return pendingScroll.get(path) ?? readStoredViewState(path)?.scrollTop ?? 0;
}

/** Stores the workspace's view state with the tree's latest scroll offset. */
export function storeTreeView(path: string, manifest: Manifest, selectedId: string | null, collapsed: ReadonlySet<string>): void {
  writeViewState(path, viewStateFor(manifest, selectedId, collapsed, rememberedTreeScroll(path)));
}

/**
 * Where to scroll a list of equal rows so that row `index` is in sight, or
 * null when it is fully in sight already. A row cut at an edge is pulled in
 * just enough; one out of sight comes to the middle, so what surrounds it
 * shows too.
 */
export function scrollToShow(index: number, rowHeight: number, top: number, height: number): number | null {
  const rowTop = index * rowHeight;
  const rowBottom = rowTop + rowHeight;
  if (rowTop >= top && rowBottom <= top + height) return null;
  if (rowBottom > top && rowTop < top + height) return rowTop < top ? rowTop : rowBottom - height;
  return Math.max(0, Math.round(rowTop - (height - rowHeight) / 2));
}
