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
  collapsed: string[];
}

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

export function recordRecentWorkspace(path: string, now = Date.now()): RecentWorkspace[] {
  const list = [
    { path, name: lastSegment(path), lastOpened: now },
    ...readRecentWorkspaces().filter((entry) => entry.path !== path),
  ].slice(0, RECENT_LIMIT);
  write(RECENT_KEY, JSON.stringify(list));
  return list;
}

/** Only the entry goes; the folder itself is untouched. */
export function forgetRecentWorkspace(path: string): RecentWorkspace[] {
  const list = readRecentWorkspaces().filter((entry) => entry.path !== path);
  write(RECENT_KEY, JSON.stringify(list));
  return list;
}

/** Written before an open is tried, so a folder that fails is still the one tried at the next start. */
export function rememberWorkspace(path: string): void {
  write(LAST_WORKSPACE_KEY, path);
}

export function rememberedWorkspace(): string | null {
  const path = read(LAST_WORKSPACE_KEY);
  return path === null || path === "" ? null : path;
}

export function readViewState(path: string): WorkspaceViewState {
  let parsed: unknown;
  try {
    parsed = JSON.parse(read(VIEW_STATE_PREFIX + path) ?? "null");
  } catch {
    // A damaged view state opens the workspace as if it were new.
    parsed = null;
  }
  const value = typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>) : {};
  return {
    selectedId: typeof value.selectedId === "string" ? value.selectedId : null,
    collapsed: Array.isArray(value.collapsed) ? value.collapsed.filter((id): id is string => typeof id === "string") : [],
  };
}

export function writeViewState(path: string, state: WorkspaceViewState): void {
  write(VIEW_STATE_PREFIX + path, JSON.stringify(state));
}
