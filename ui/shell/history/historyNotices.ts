// The one line the error bar shows when a workspace's page history fails: once per
// workspace, however many saves meet the failure, and never in the way of a save.

import { translate } from "../../foundations/translate";

let target: { path: string; show: (message: string) => void } | null = null;
const told = new Set<string>();

/**
 * Where the notices of the workspace open now go; the shell sets it each time a workspace
 * opens, and a workspace opened again says it again once.
 */
export function showHistoryNoticesFor(path: string, show: (message: string) => void): void {
  target = { path, show };
  told.delete(path);
}

/** Shows "Page history is unavailable: <reason>", unless the open workspace already showed it. */
export function reportHistoryUnavailable(reason: string): void {
  if (target === null || told.has(target.path)) return;
  told.add(target.path);
  target.show(translate("history.unavailable", { reason }));
}
