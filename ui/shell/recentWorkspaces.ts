// The recent-workspaces list and the per-workspace view state, both kept in the
// web view's local storage. Storage that refuses access is treated as empty and
// writes are dropped: the interface keeps working from memory.

export const RECENT_KEY = "fv2:workspaces";
export const LAST_WORKSPACE_KEY = "fv2:workspace";
export const VIEW_STATE_PREFIX = "fv2:ws:";
export const RECENT_LIMIT = 20;

export interface RecentWorkspace {
  path: string;
  name: string;
  /** Milliseconds since the epoch. */
  lastOpened: number;
}

export interface WorkspaceViewState {
  selectedId: string | null;
  /** Nodes closed, in a workspace whose folders start open. */
  collapsed: string[];
  /** Nodes open, in a large workspace, whose folders start closed; absent otherwise. */
  expanded?: string[];
  /** How far the page tree is scrolled, in pixels. */
  scrollTop?: number;
}

/**
 * The most node ids a view state keeps in a list. Local storage is small and
 * shared by every workspace, and a damaged entry must not flood the tree.
 */
export const REMEMBERED_IDS_LIMIT = 2000;

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    // Storage switched off: nothing is remembered, everything else works.
    return undefined;
  }
}

export function read(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    // Refused reads count as nothing remembered.
    return null;
  }
}

export function remove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Refused: the entry stays, as harmless as before.
  }
}

export function write(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Full or refused: the value lives on in memory only.
  }
}

/** The last named segment of a path, split at both kinds of separator; a path without one is its own name. */
export function lastSegment(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== "");
  return parts[parts.length - 1] ?? path;
}

export function readRecentWorkspaces(): RecentWorkspace[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(read(RECENT_KEY) ?? "[]");
  } catch {
    // A damaged list starts over; the next workspace opened writes a whole one.
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((entry): entry is RecentWorkspace => typeof entry === "object" && entry !== null && typeof entry.path === "string")
    .map((entry) => ({
      path: entry.path,
      name: typeof entry.name === "string" ? entry.name : lastSegment(entry.path),
      lastOpened: typeof entry.lastOpened === "number" ? entry.lastOpened : 0,
    }))
    .sort((a, b) => b.lastOpened - a.lastOpened);
}

/**
 * Writes the list; a workspace that left it takes its view state along, so
 * what is kept per workspace stays as bounded as the list.
 */
function storeRecent(before: RecentWorkspace[], list: RecentWorkspace[]): RecentWorkspace[] {
  write(RECENT_KEY, JSON.stringify(list));
  const kept = new Set(list.map((entry) => entry.path));
  for (const entry of before) if (!kept.has(entry.path)) remove(VIEW_STATE_PREFIX + entry.path);
  return list;
}

export function recordRecentWorkspace(path: string, now = Date.now()): RecentWorkspace[] {
  const before = readRecentWorkspaces();
  const list = [{ path, name: lastSegment(path), lastOpened: now }, ...before.filter((entry) => entry.path !== path)].slice(0, RECENT_LIMIT);
  return storeRecent(before, list);
}

/** Only the entry (and the workspace's view state) goes; the folder itself is untouched. */
export function forgetRecentWorkspace(path: string): RecentWorkspace[] {
  const before = readRecentWorkspaces();
  return storeRecent(
    before,
    before.filter((entry) => entry.path !== path),
  );
}

/** Written before an open is tried, so a folder that fails is still the one tried at the next start. */
export function rememberWorkspace(path: string): void {
  write(LAST_WORKSPACE_KEY, path);
}

export function rememberedWorkspace(): string | null {
  const path = read(LAST_WORKSPACE_KEY);
  return path === null || path === "" ? null : path;
}

const idList = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((id): id is string => typeof id === "string").slice(0, REMEMBERED_IDS_LIMIT) : [];

/** The stored view state, or null when there is none to go by (never stored, or damaged). */
export function readStoredViewState(path: string): WorkspaceViewState | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(read(VIEW_STATE_PREFIX + path) ?? "null");
  } catch {
    // A damaged view state opens the workspace as if it were new.
    return null;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
  const value = parsed as Record<string, unknown>;
  const state: WorkspaceViewState = {
    selectedId: typeof value.selectedId === "string" ? value.selectedId : null,
    collapsed: idList(value.collapsed),
  };
  if (Array.isArray(value.expanded)) state.expanded = idList(value.expanded);
  if (typeof value.scrollTop === "number" && Number.isFinite(value.scrollTop) && value.scrollTop >= 0) state.scrollTop = value.scrollTop;
  return state;
}

export function readViewState(path: string): WorkspaceViewState {
  return readStoredViewState(path) ?? { selectedId: null, collapsed: [] };
}

export function writeViewState(path: string, state: WorkspaceViewState): void {
  write(VIEW_STATE_PREFIX + path, JSON.stringify(state));
}
