// The structural edits of the tree and the bin. Each edit is queued behind the
// saves and the edits before it and computes its manifest from the one current
// when its turn comes.

import { NEW_PAGE_DOCUMENT, indexFields, readStoredDocument, type Block } from "../editor/document";
import { commands } from "../foundations/commands.generated";
import { showNotice } from "../foundations/Notices";
import { translate } from "../foundations/translate";
import {
  newNodeId,
  trashEntry,
  withEntryRemoved,
  withMove,
  withMovedUnder,
  withNode,
  withNodeAfter,
  withRename,
  withRestored,
  withTrashed,
} from "./manifestEdits";
import { beforeDeleteForGood } from "./history/binHistory";
import { copyTree, relinkedDocument, renamedHeadingDocument, retitledDocument } from "./pageCopies";
import type { ShellCoreAccess } from "./ShellCore";
import { collectPageIds, findNode, isFolder, locateNode, type DropPosition, type Manifest, type PageNode, type TrashEntry } from "./tree";

export class TreeEdits {
  constructor(private readonly core: ShellCoreAccess) {}

  /**
   * Queues an edit for the workspace open now. It runs on the manifest current
   * at its turn and does nothing when that workspace is no longer open.
   */
  private edit<T>(run: (path: string, manifest: Manifest) => Promise<T>): Promise<T | undefined> {
    const path = this.core.state.path;
    if (path === null || this.core.state.manifest === null) return Promise.resolve(undefined);
    return this.core.enqueue(async () => {
      const manifest = this.core.state.manifest;
      if (this.core.state.path !== path || manifest === null) return undefined;
      return run(path, manifest);
    });
  }

  newPage = (parentId: string | null): Promise<void> =>
    this.addPage(
      () => parentId,
      (base, node) => withNode(base, node, parentId),
    );

  /** A new page right after the given node, under the same parent; at the end of the top level when the node is gone. */
  newPageBeside = (siblingId: string): Promise<void> =>
    this.addPage(
      (manifest) => locateNode(manifest.pages, siblingId)?.parentId ?? null,
      (base, node) => withNodeAfter(base, node, siblingId),
    );

  private async addPage(parentOf: (manifest: Manifest) => string | null, place: (base: Manifest, node: PageNode) => Manifest): Promise<void> {
    const id = newNodeId();
    const title = translate("app.untitled");
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) => place(base, { id, title, kind: "page", children: [] });
      const next = add(manifest);
      this.core.update({ manifest: next });
      this.core.expand(parentOf(manifest));
      if (!(await this.core.writeManifest(path, next, add))) return false;
      try {
        await commands.savePage({ path, id, content: JSON.stringify(NEW_PAGE_DOCUMENT), title, text: "", links: [] });
      } catch (reason) {
        // The node is in the tree but its page never opens: say why instead of doing nothing.
        this.core.fail(reason);
        return false;
      }
      return true;
    });
    if (written) await this.core.openPage(id, true);
  }

  /** Imported roots join the tree under the parent (or at the top level); true once the manifest is written. */
  addImportedRoots = async (roots: PageNode[], parentId: string | null): Promise<boolean> => {
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) => roots.reduce((tree, root) => withNode(tree, root, parentId), base);
      const next = add(manifest);
      this.core.update({ manifest: next });
      this.core.expand(parentId);
      return this.core.writeManifest(path, next, add);
    });
    return written === true;
  };

  newFolder = async (parentId: string | null): Promise<void> => {
    const id = newNodeId();
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) => withNode(base, { id, title: translate("app.newFolderTitle"), kind: "folder", children: [] }, parentId);
      const next = add(manifest);
      this.core.update({ manifest: next });
      this.core.expand(parentId);
      return this.core.writeManifest(path, next, add);
    });
    if (written) this.startRename(id);
  };

  /** The sidebar starts its inline rename when it sees the id; cleared again so the same node can be renamed twice. */
  startRename = (id: string): void => {
    this.core.update({ autoRenameId: id });
    setTimeout(() => {
      if (this.core.state.autoRenameId === id) this.core.update({ autoRenameId: null });
    }, 50);
  };

  rename = async (id: string, title: string): Promise<void> => {
    // The open page's waiting edits are stored first: the rename works on the document as typed.
    const wasOpen = this.core.state.selectedId === id;
    if (wasOpen) await this.core.takeLastEdits();
    const outcome = await this.edit(async (path, manifest) => {
      const node = findNode(manifest.pages, id);
      if (!node) return null;
      const next = withRename(manifest, id, title);
      this.core.update({ manifest: next });
      const redo = (fresh: Manifest) => (findNode(fresh.pages, id) ? withRename(fresh, id, title) : null);
      if (!(await this.core.writeManifest(path, next, redo)) || isFolder(node)) return null;
      // The page file carries the title for the index; a leading heading names the page at
      // every save, so it is renamed too, or the next keystroke would bring the old title back.
      try {
        const raw = await commands.readPage({ path, id });
        const content = typeof raw === "string" ? raw : "";
        const stored = readStoredDocument(content);
        const blocks = stored.ok ? (stored.blocks ?? []) : [];
        const renamed = stored.ok ? renamedHeadingDocument(blocks, title) : null;
        const changed = Array.isArray(renamed) && renamed[0] !== blocks[0];
        const document = changed ? renamed : blocks;
        await commands.savePage({ path, id, content: changed ? JSON.stringify(document) : content, title, ...indexFields(document) });
        return { path, heading: changed ? ("renamed" as const) : renamed === "items" ? ("kept" as const) : null };
      } catch {
        // The stored title follows at the page's next save.
        return null;
      }
    });
    if (!outcome) return;
    if (outcome.heading === "kept") showNotice({ message: translate("notice.titleFollowsHeading") });
    // The editor shows the page as stored now, renamed heading included.
    const { path, selectedId } = this.core.state;
    if (outcome.heading === "renamed" && wasOpen && path === outcome.path && selectedId === id) await this.core.openPage(id);
  };

  move = async (movedId: string, targetId: string, position: DropPosition): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const next = withMove(manifest, movedId, targetId, position);
      if (next === manifest) return;
      this.core.update({ manifest: next });
      if (position === "inside") this.core.expand(targetId);
      await this.core.writeManifest(path, next, (fresh) => {
        const moved = withMove(fresh, movedId, targetId, position);
        return moved === fresh ? null : moved;
      });
    });
  };

  /** Moves the node to the end of the parent's children, or of the top level for null. */
  moveUnder = async (movedId: string, parentId: string | null): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const next = withMovedUnder(manifest, movedId, parentId);
      if (next === manifest) return;
      this.core.update({ manifest: next });
      this.core.expand(parentId);
      await this.core.writeManifest(path, next, (fresh) => {
        const moved = withMovedUnder(fresh, movedId, parentId);
        return moved === fresh ? null : moved;
      });
    });
  };

  /**
   * A copy of the node right after it, titled as a copy, with fresh ids; its
   * subpages come along when asked (a folder always brings what it holds). The
   * copies' page files are written before the tree names them, so a failure
   * leaves no node without its words; copies already written go again. The
   * copy of a page opens.
   */
  duplicate = async (id: string, subpages: boolean): Promise<void> => {
    // Words typed into the open page in the last moments belong in the copy too.
    await this.core.takeLastEdits();
    const opened = await this.edit(async (path, manifest) => {
      const original = findNode(manifest.pages, id);
      if (!original) return null;
      const suffix = translate("app.copySuffix");
      const copied = copyTree(original, (original.title || translate("app.untitled")) + suffix, subpages || isFolder(original), newNodeId);
      const written: string[] = [];
      try {
        for (const [from, to] of copied.pageIds) {
          const raw = await commands.readPage({ path, id: from });
          const content = typeof raw === "string" ? raw : "";
          const stored = readStoredDocument(content);
          // Content this version cannot read is copied as it is, like the original it stays unopened.
          let blocks: Block[] = [];
          let text = content;
          if (stored.ok && stored.blocks) {
            blocks = relinkedDocument(stored.blocks, copied.pageIds);
            if (from === original.id) blocks = retitledDocument(blocks, original.title, suffix);
            text = JSON.stringify(blocks);
          }
          const title = findNode([copied.node], to)?.title ?? "";
          await commands.savePage({ path, id: to, content: text, title, ...indexFields(blocks) });
          written.push(to);
        }
      } catch (reason) {
        for (const copy of written) await commands.deletePage({ path, id: copy }).catch(() => undefined);
        this.core.fail(reason);
        return null;
      }
      if (this.core.state.path !== path) return null;
      const place = (base: Manifest) => withNodeAfter(base, copied.node, id);
      const next = place(this.core.state.manifest ?? manifest);
      this.core.update({ manifest: next });
      if (!(await this.core.writeManifest(path, next, place))) return null;
      return isFolder(copied.node) ? null : copied.node.id;
    });
    if (opened) await this.core.openPage(opened);
  };

  /**
   * A page right after the given one holding `blocks` under `title`, with the original's icon,
   * cover and tags but none of its subpages: written like a duplicate (the file before the tree
   * names it), then opened. A version restored as a copy comes this way.
   */
  copyWithContent = async (id: string, title: string, blocks: readonly Block[]): Promise<void> => {
    const opened = await this.edit(async (path, manifest) => {
      const original = findNode(manifest.pages, id);
      if (!original) return null;
      const copied = copyTree(original, title || translate("app.untitled"), false, newNodeId);
      try {
        await commands.savePage({ path, id: copied.node.id, content: JSON.stringify(blocks), title: copied.node.title, ...indexFields(blocks) });
      } catch (reason) {
        this.core.fail(reason);
        return null;
      }
      if (this.core.state.path !== path) return null;
      const place = (base: Manifest) => withNodeAfter(base, copied.node, id);
      const next = place(this.core.state.manifest ?? manifest);
      this.core.update({ manifest: next });
      if (!(await this.core.writeManifest(path, next, place))) return null;
      return copied.node.id;
    });
    if (opened) await this.core.openPage(opened);
  };

  private closeIfInside(node: PageNode | undefined): void {
    if (node) this.core.closePageAmong(collectPageIds(node));
  }

  moveToBin = async (id: string): Promise<void> => {
    const shown = this.core.state.manifest;
    const openBefore = this.core.state.selectedId;
    if (shown) this.closeIfInside(findNode(shown.pages, id));
    await this.edit(async (path, manifest) => {
      const trashed = withTrashed(manifest, id, Date.now());
      if (!trashed) return;
      this.closeIfInside(trashed.entry.node);
      this.core.update({ manifest: trashed.manifest });
      const closed = openBefore !== null && collectPageIds(trashed.entry.node).includes(openBefore) ? openBefore : null;
      this.offerUndo(path, trashed.entry.node, closed);
      await this.core.writeManifest(path, trashed.manifest, (fresh) => withTrashed(fresh, id, trashed.entry.deletedAt)?.manifest ?? null);
    });
  };

  /**
   * The notice after a move to the bin. Undo puts the node back where it was
   * through the ordinary restore, in the same workspace only, and reopens the
   * page the move closed unless another page has been opened since.
   */
  private offerUndo(path: string, node: PageNode, closedPage: string | null): void {
    showNotice({
      message: translate("notice.movedToBin", { title: node.title || translate("app.untitled") }),
      action: {
        label: translate("notice.undo"),
        run: () => {
          if (this.core.state.path !== path) return;
          void this.restore(node.id).then(() => {
            const { path: open, selectedId, manifest } = this.core.state;
            if (closedPage === null || open !== path || selectedId !== null) return;
            if (manifest && findNode(manifest.pages, closedPage)) void this.core.openPage(closedPage);
          });
        },
      },
    });
  }

  restore = async (id: string): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const restored = withRestored(manifest, id);
      if (!restored) return;
      this.core.update({ manifest: restored.manifest });
      this.core.expand(restored.parentId);
      await this.core.writeManifest(path, restored.manifest, (fresh) => withRestored(fresh, id)?.manifest ?? null);
    });
  };

  /** The final content stays in the page history unless `dropHistory` asks for it to go too. */
  private async deleteFiles(path: string, entry: TrashEntry, dropHistory = false): Promise<void> {
    await beforeDeleteForGood(path, entry.node, dropHistory);
    for (const pageId of collectPageIds(entry.node)) {
      try {
        await commands.deletePage({ path, id: pageId });
      } catch {
        // One page that can't be deleted doesn't keep the others.
      }
    }
  }

  deleteForever = async (id: string, dropHistory = false): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const entry = trashEntry(manifest, id);
      if (!entry) return;
      await this.deleteFiles(path, entry, dropHistory);
      const next = withEntryRemoved(this.core.state.manifest ?? manifest, id);
      this.core.update({ manifest: next });
      // The files are gone: a bin entry that came back with the fresh tree goes again.
      await this.core.writeManifest(path, next, (fresh) => withEntryRemoved(fresh, id));
    });
  };

  emptyTrash = async (): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const entries = manifest.trash ?? [];
      if (entries.length === 0) return;
      for (const entry of entries) await this.deleteFiles(path, entry);
      const withoutBin = (base: Manifest): Manifest => {
        const emptied: Manifest = { ...base };
        delete emptied.trash;
        return emptied;
      };
      const next = withoutBin(this.core.state.manifest ?? manifest);
      this.core.update({ manifest: next });
      // Entries another writer added meanwhile still have their files: only the ones emptied here go.
      const emptiedIds = new Set(entries.map((entry) => entry.node.id));
      await this.core.writeManifest(path, next, (fresh) => {
        const trash = (fresh.trash ?? []).filter((entry) => !emptiedIds.has(entry.node.id));
        const kept = withoutBin(fresh);
        return trash.length ? { ...kept, trash } : kept;
      });
    });
  };
}
