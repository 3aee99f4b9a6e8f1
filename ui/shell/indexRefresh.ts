// Brings the workspace's search index back in step with its page files. The
// host finds the pages whose index rows are missing or older than their file
// (a save whose index update failed, a damaged index rebuilt empty, a
// workspace imported without one); only the interface can derive a page's
// title, text and links, so it indexes them again here, one page per turn of
// the shell's queue so that a save queued meanwhile never waits behind more
// than one page.

import { documentTitle, indexFields, readStoredDocument } from "../editor/document";
import { commands } from "../foundations/commands.generated";
import type { IndexCheck } from "../foundations/wireTypes";
import { translate } from "../foundations/translate";
import type { TaskQueue } from "./taskQueue";
import { nodeIndex, type Manifest, type PageNode } from "./tree";

export type { IndexCheck } from "../foundations/wireTypes";

export interface IndexRefreshShell {
  readonly queue: TaskQueue;
  /** Whether this workspace is still the open one. */
  isOpen(path: string): boolean;
  manifest(): Manifest | null;
  fail(message: string): void;
  /** Workspaces already told that their index can't be opened: it is said once, not at every check. */
  readonly unavailableTold: Set<string>;
}

// The bin's nodes as one list per bin, so that the list, and so its index, stays the same while the bin does.
const binLists = new WeakMap<NonNullable<Manifest["trash"]>, PageNode[]>();

/**
 * Pages of the tree and of the bin; pages not in the manifest are not offered by search. Looked up
 * once per stale page, so through an index kept per tree rather than a walk of the whole tree.
 */
function knownPage(manifest: Manifest | null, id: string): PageNode | undefined {
  if (!manifest) return undefined;
  const found = nodeIndex(manifest.pages).get(id);
  if (found || !manifest.trash?.length) return found;
  let binned = binLists.get(manifest.trash);
  if (!binned) {
    binned = manifest.trash.map((entry) => entry.node);
    binLists.set(manifest.trash, binned);
  }
  return nodeIndex(binned).get(id);
}

async function reindexPage(path: string, id: string, manifest: Manifest | null): Promise<void> {
  const node = knownPage(manifest, id);
  if (!node || node.kind === "folder") return;
  const raw = await commands.readPage({ path, id });
  const content = typeof raw === "string" ? raw : "";
  const stored = readStoredDocument(content);
  // A page that can't be parsed is still indexed by its title, so it is not listed again and again.
  const blocks = stored.ok ? (stored.blocks ?? []) : [];
  await commands.indexPage({
    path,
    id,
    content,
    title: documentTitle(blocks, node.title, translate("app.untitled")),
    ...indexFields(blocks),
  });
}

/**
 * Checks the index of the open workspace and indexes every stale page again;
 * false when the check failed. A thorough check also reads the whole index
 * file for damage, which costs about as much again as the cheap one.
 */
export async function refreshIndex(path: string, shell: IndexRefreshShell, thorough: boolean): Promise<boolean> {
  let check: IndexCheck;
  try {
    check = await shell.queue.run(() => commands.checkIndex({ path, thorough }));
  } catch (reason) {
    console.error("index check failed", reason);
    return false;
  }
  if (!shell.isOpen(path)) return true;
  if (check.unavailable) {
    if (!shell.unavailableTold.has(path)) shell.fail(translate("app.indexUnavailable", { reason: check.unavailable }));
    shell.unavailableTold.add(path);
    return true;
  }
  shell.unavailableTold.delete(path);
  if (check.repaired) shell.fail(translate("app.indexRebuilt", { reason: check.repaired }));
  for (const id of check.stale ?? []) {
    if (!shell.isOpen(path)) break;
    try {
      await shell.queue.run(() => reindexPage(path, id, shell.manifest()));
    } catch (reason) {
      // One page that can't be read doesn't keep the others out of the index.
      console.error("indexing a page failed", id, reason);
    }
  }
  return true;
}
