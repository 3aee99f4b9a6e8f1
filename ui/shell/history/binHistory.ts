// The bin's side of the page history. A page deleted for good first leaves its
// final content as a "deleted" version, so "Recently deleted" can bring it back
// after the bin has let it go; restoring one recreates it at the top level of
// the tree from that version. History never stands in a delete's way: a failed
// write is reported once and the delete goes on.

import { indexFields, readStoredDocument } from "../../editor/document";
import { commands, type DeletedHistoryPage } from "../../foundations/commands.generated";
import { withNode } from "../manifestEdits";
import type { ShellCoreAccess } from "../ShellCore";
import { findNode, isFolder, type Manifest, type PageNode } from "../tree";
import { nodeText } from "./historyCapture";
import { reportHistoryUnavailable } from "./historyNotices";

/** One top-level block per item, each as its compact JSON; null when the text is no block list. */
export function historyBlocks(content: string): string[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return null;
  }
  return Array.isArray(parsed) ? parsed.map((block) => JSON.stringify(block)) : null;
}

function pagesOf(node: PageNode): PageNode[] {
  const pages: PageNode[] = [];
  const walk = (current: PageNode) => {
    if (!isFolder(current)) pages.push(current);
    current.children.forEach(walk);
  };
  walk(node);
  return pages;
}

/**
 * Before the pages of a bin entry are deleted for good: each page's final
 * content goes into its history as "deleted", or, when the user asked for it,
 * the page's history goes with it.
 */
export async function beforeDeleteForGood(path: string, node: PageNode, dropHistory: boolean): Promise<void> {
  for (const page of pagesOf(node)) {
    if (dropHistory) {
      await commands.historyClearPage({ path, id: page.id }).catch(reportHistoryUnavailable);
      continue;
    }
    let content: string;
    try {
      const raw = await commands.readPage({ path, id: page.id });
      content = typeof raw === "string" ? raw : "";
    } catch {
      // A page file that can't be read has no final content to keep; its delete still runs.
      continue;
    }
    const blocks = historyBlocks(content);
    // Never saved, or not a page this version can read: nothing a restore could bring back.
    if (blocks === null) continue;
    await commands
      .historyAdd({ path, id: page.id, blocks, title: page.title, node: nodeText(page, page.id, page.title), reason: "deleted" })
      .catch(reportHistoryUnavailable);
  }
}

/** The tree node a version describes, at the top level and without children; null when the version has no usable node. */
export function nodeFromVersion(page: string, title: string, node: string): PageNode {
  let stored: unknown = null;
  try {
    stored = JSON.parse(node);
  } catch {
    // A version without a readable node still brings the page back, by its id and title.
  }
  const fields = typeof stored === "object" && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const restored: PageNode = { ...(fields as Partial<PageNode>), id: page, title, kind: "page", children: [] };
  if (typeof restored.icon !== "string") delete restored.icon;
  if (typeof restored.cover !== "string") delete restored.cover;
  if (!Array.isArray(restored.tags) || !restored.tags.every((tag) => typeof tag === "string")) delete restored.tags;
  return restored;
}

function inManifest(manifest: Manifest, id: string): boolean {
  return findNode(manifest.pages, id) !== undefined || (manifest.trash ?? []).some((entry) => findNode([entry.node], id) !== undefined);
}

export class BinHistory {
  constructor(private readonly core: ShellCoreAccess) {}

  /**
   * Brings a page deleted for good back from its newest version: its file
   * first, then its node at the end of the top level, then the "restored"
   * version that takes it off the list. It opens once it is back.
   */
  restoreDeleted = async (deleted: Pick<DeletedHistoryPage, "page" | "version">): Promise<void> => {
    const path = this.core.state.path;
    if (path === null || this.core.state.manifest === null) return;
    const opened = await this.core.enqueue(async () => {
      const manifest = this.core.state.manifest;
      if (this.core.state.path !== path || manifest === null) return null;
      // Already back (a second click, or another window): open what is there.
      if (inManifest(manifest, deleted.page)) return findNode(manifest.pages, deleted.page) ? deleted.page : null;
      try {
        const version = await commands.historyRead({ path, version: deleted.version });
        const node = nodeFromVersion(deleted.page, version.title, version.node);
        const stored = readStoredDocument(version.content);
        const blocks = stored.ok ? (stored.blocks ?? []) : [];
        await commands.savePage({ path, id: node.id, content: version.content, title: node.title, ...indexFields(blocks) });
        if (this.core.state.path !== path) return null;
        const place = (base: Manifest) => (inManifest(base, node.id) ? null : withNode(base, node, null));
        const next = place(this.core.state.manifest ?? manifest);
        if (next === null) return node.id;
        this.core.update({ manifest: next });
        if (!(await this.core.writeManifest(path, next, place))) return null;
        const parsed = historyBlocks(version.content) ?? [];
        await commands
          .historyAdd({ path, id: node.id, blocks: parsed, title: node.title, node: nodeText(node, node.id, node.title), reason: "restored" })
          .catch(reportHistoryUnavailable);
        return node.id;
      } catch (reason) {
        this.core.fail(reason);
        return null;
      }
    });
    if (opened) await this.core.openPage(opened);
  };
}
