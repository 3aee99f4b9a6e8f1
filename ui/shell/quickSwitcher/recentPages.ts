// The pages opened lately in each workspace, newest first, for the quick
// switcher's order. Kept in local storage beside the workspace's view state, so
// the order survives a restart; unreadable or damaged storage counts as empty.

import { read, write } from "../recentWorkspaces";

export const RECENT_PAGES_PREFIX = "fv2:recentPages:";
export const RECENT_PAGES_LIMIT = 30;

export function readRecentPages(workspacePath: string): string[] {
  try {
    const parsed: unknown = JSON.parse(read(RECENT_PAGES_PREFIX + workspacePath) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    // A damaged list starts over with the next page opened.
    return [];
  }
}

/** Puts the page at the front of the workspace's list; returns the new list. */
export function recordRecentPage(workspacePath: string, pageId: string): string[] {
  const list = [pageId, ...readRecentPages(workspacePath).filter((id) => id !== pageId)].slice(0, RECENT_PAGES_LIMIT);
  write(RECENT_PAGES_PREFIX + workspacePath, JSON.stringify(list));
  return list;
}
