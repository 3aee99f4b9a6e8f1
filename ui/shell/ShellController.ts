// The structural edits of the tree and the workspace archives, on top of the
// page pipeline. Each edit is queued behind the saves and the edits before it
// and computes its manifest from the one current when its turn comes.

import { NEW_PAGE_DOCUMENT, indexFields, readStoredDocument } from "../editor/document";
import { commands } from "../foundations/commands.generated";
import { translate } from "../foundations/translate";
import {
  newNodeId,
  trashEntry,
  withEntryRemoved,
  withMove,
  withNode,
  withRename,
  withRestored,
  withTrashed,
} from "./manifestEdits";
import { COVER_EXTENSIONS, coverDestination } from "./pageHeaderEdits";
import { isBlankQuery, SEARCH_DELAY_MS, type SearchHit } from "./search";
import { ShellCore, type ShellState } from "./ShellCore";
import {
  collectPageIds,
  findNode,
  isFolder,
  patchNode,
  type DropPosition,
  type Manifest,
  type PageNode,
  type TrashEntry,
} from "./tree";

export { errorText, INITIAL_STATE, type ShellState } from "./ShellCore";

const ZIP_FILTER = () => [{ name: translate("app.filterZip"), extensions: ["zip"] }];

export class ShellController extends ShellCore {
  // ---- structural edits ----

  /**
   * Queues an edit for the workspace open now. It runs on the manifest current
   * at its turn and does nothing when that workspace is no longer open.
   */
  private edit<T>(run: (path: string, manifest: Manifest) => Promise<T>): Promise<T | undefined> {
    const path = this.m_state.path;
    if (path === null || this.m_state.manifest === null) return Promise.resolve(undefined);
    return this.m_queue.run(async () => {
      const manifest = this.m_state.manifest;
      if (this.m_state.path !== path || manifest === null) return undefined;
      return run(path, manifest);
    });
  }

  /**
   * Writes the manifest after a structural edit. The tree in memory keeps the
   * change either way; a failure is shown so nobody quits believing it stored.
   */
  private async writeManifest(path: string, manifest: Manifest, reapply: (fresh: Manifest) => Manifest | null): Promise<boolean> {
    try {
      await this.storeManifest(path, manifest, reapply);
      return true;
    } catch (reason) {
      this.fail(reason);
      return false;
    }
  }

  newPage = async (parentId: string | null): Promise<void> => {
    const id = newNodeId();
    const title = translate("app.untitled");
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) => withNode(base, { id, title, kind: "page", children: [] }, parentId);
      const next = add(manifest);
      this.set({ manifest: next });
      this.expand(parentId);
      if (!(await this.writeManifest(path, next, add))) return false;
      try {
        await commands.savePage({ path, id, content: JSON.stringify(NEW_PAGE_DOCUMENT), title, text: "", links: [] });
      } catch (reason) {
        // The node is in the tree but its page never opens: say why instead of doing nothing.
        this.fail(reason);
        return false;
      }
      return true;
    });
    if (written) await this.openPage(id, true);
  };

  /** Imported roots join the tree under the parent (or at the top level); true once the manifest is written. */
  addImportedRoots = async (roots: PageNode[], parentId: string | null): Promise<boolean> => {
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) => roots.reduce((tree, root) => withNode(tree, root, parentId), base);
      const next = add(manifest);
      this.set({ manifest: next });
      this.expand(parentId);
      return this.writeManifest(path, next, add);
    });
    return written === true;
  };

  newFolder = async (parentId: string | null): Promise<void> => {
    const id = newNodeId();
    const written = await this.edit(async (path, manifest) => {
      const add = (base: Manifest) =>
        withNode(base, { id, title: translate("app.newFolderTitle"), kind: "folder", children: [] }, parentId);
      const next = add(manifest);
      this.set({ manifest: next });
      this.expand(parentId);
      return this.writeManifest(path, next, add);
    });
    if (written) this.startRename(id);
  };

  /** The sidebar starts its inline rename when it sees the id; cleared again so the same node can be renamed twice. */
  startRename = (id: string): void => {
    this.set({ autoRenameId: id });
    setTimeout(() => {
      if (this.m_state.autoRenameId === id) this.set({ autoRenameId: null });
    }, 50);
  };

  rename = async (id: string, title: string): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const node = findNode(manifest.pages, id);
      if (!node) return;
      const next = withRename(manifest, id, title);
      this.set({ manifest: next });
      const redo = (fresh: Manifest) => (findNode(fresh.pages, id) ? withRename(fresh, id, title) : null);
      if (!(await this.writeManifest(path, next, redo)) || isFolder(node)) return;
      // The page file carries the title for the index: rewrite it, content untouched.
      try {
        const raw = await commands.readPage({ path, id });
        const content = typeof raw === "string" ? raw : "";
        const stored = readStoredDocument(content);
        const blocks = stored.ok ? (stored.blocks ?? []) : [];
        await commands.savePage({ path, id, content, title, ...indexFields(blocks) });
      } catch {
        // The stored title follows at the page's next save.
      }
    });
  };

  move = async (movedId: string, targetId: string, position: DropPosition): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const next = withMove(manifest, movedId, targetId, position);
      if (next === manifest) return;
      this.set({ manifest: next });
      if (position === "inside") this.expand(targetId);
      await this.writeManifest(path, next, (fresh) => {
        const moved = withMove(fresh, movedId, targetId, position);
        return moved === fresh ? null : moved;
      });
    });
  };

  private closeIfInside(node: PageNode | undefined): void {
    const open = this.m_state.selectedId;
    if (!node || open === null || !collectPageIds(node).includes(open)) return;
    this.m_loadCounter++;
    // The editor's teardown queues its last save behind this edit, into the same page.
    this.commitNow(() => this.set({ selectedId: null, loaded: false, initialContent: null, unsupported: null }));
  }

  moveToBin = async (id: string): Promise<void> => {
    if (this.m_state.manifest) this.closeIfInside(findNode(this.m_state.manifest.pages, id));
    await this.edit(async (path, manifest) => {
      const trashed = withTrashed(manifest, id, Date.now());
      if (!trashed) return;
      this.closeIfInside(trashed.entry.node);
      this.set({ manifest: trashed.manifest });
      await this.writeManifest(path, trashed.manifest, (fresh) => withTrashed(fresh, id, trashed.entry.deletedAt)?.manifest ?? null);
    });
  };

  restore = async (id: string): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const restored = withRestored(manifest, id);
      if (!restored) return;
      this.set({ manifest: restored.manifest });
      this.expand(restored.parentId);
      await this.writeManifest(path, restored.manifest, (fresh) => withRestored(fresh, id)?.manifest ?? null);
    });
  };

  private async deleteFiles(path: string, entry: TrashEntry): Promise<void> {
    for (const pageId of collectPageIds(entry.node)) {
      try {
        await commands.deletePage({ path, id: pageId });
      } catch {
        // One page that can't be deleted doesn't keep the others.
      }
    }
  }

  deleteForever = async (id: string): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const entry = trashEntry(manifest, id);
      if (!entry) return;
      await this.deleteFiles(path, entry);
      const next = withEntryRemoved(this.m_state.manifest ?? manifest, id);
      this.set({ manifest: next });
      // The files are gone: a bin entry that came back with the fresh tree goes again.
      await this.writeManifest(path, next, (fresh) => withEntryRemoved(fresh, id));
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
      const next = withoutBin(this.m_state.manifest ?? manifest);
      this.set({ manifest: next });
      // Entries another writer added meanwhile still have their files: only the ones emptied here go.
      const emptiedIds = new Set(entries.map((entry) => entry.node.id));
      await this.writeManifest(path, next, (fresh) => {
        const trash = (fresh.trash ?? []).filter((entry) => !emptiedIds.has(entry.node.id));
        const kept = withoutBin(fresh);
        return trash.length ? { ...kept, trash } : kept;
      });
    });
  };

  // ---- search and tags ----

  private m_searchTimer: ReturnType<typeof setTimeout> | null = null;
  private m_searchSent = 0;

  protected override set(patch: Partial<ShellState>): void {
    const before = this.m_state;
    super.set(patch);
    if (before.query !== this.m_state.query || before.path !== this.m_state.path) this.scheduleSearch();
  }

  setQuery = (query: string): void => {
    this.set(isBlankQuery(query) ? { query } : { query, activeTag: null });
  };

  selectTag = (tag: string | null): void => {
    this.set(tag === null ? { activeTag: null } : { activeTag: tag, query: "" });
  };

  /** Typing restarts the wait, so a burst of keystrokes sends one search. */
  private scheduleSearch(): void {
    if (this.m_searchTimer !== null) clearTimeout(this.m_searchTimer);
    this.m_searchTimer = null;
    const { path, query } = this.m_state;
    if (path === null || isBlankQuery(query)) {
      // An answer still on its way belongs to a query that is gone.
      this.m_searchSent++;
      if (this.m_state.searchHits.length) this.set({ searchHits: [] });
      return;
    }
    this.m_searchTimer = setTimeout(() => {
      this.m_searchTimer = null;
      void this.runSearch(path, query);
    }, SEARCH_DELAY_MS);
  }

  private async runSearch(path: string, query: string): Promise<void> {
    const sent = ++this.m_searchSent;
    let hits: SearchHit[];
    try {
      const answer = await commands.searchPages({ path, query });
      hits = Array.isArray(answer) ? answer : [];
    } catch (reason) {
      console.error("search failed", reason);
      hits = [];
      // A search can be the first to meet damage inside the index file; the thorough check finds it.
      if (this.m_state.path === path) void this.refreshIndex(path, true);
    }
    if (sent !== this.m_searchSent || this.m_state.path !== path) return;
    this.set({ searchHits: hits });
  }

  // ---- page header ----

  /**
   * The header's changes show at once; the write joins the queue and stores
   * whatever manifest is current at its turn, so it never undoes a later edit.
   */
  private patchPage(id: string, patch: Partial<PageNode>): Promise<void> {
    const path = this.m_state.path;
    const manifest = this.m_state.manifest;
    if (path === null || manifest === null || !findNode(manifest.pages, id)) return Promise.resolve();
    this.set({ manifest: { ...manifest, pages: patchNode(manifest.pages, id, patch) } });
    const redo = (fresh: Manifest) => (findNode(fresh.pages, id) ? { ...fresh, pages: patchNode(fresh.pages, id, patch) } : null);
    return this.m_queue.run(async () => {
      if (this.m_state.path === path && this.m_state.manifest) await this.writeManifest(path, this.m_state.manifest, redo);
    });
  }

  setIcon = (id: string, icon: string | null): Promise<void> => this.patchPage(id, { icon: icon ?? undefined });

  setTags = (id: string, tags: string[]): Promise<void> => this.patchPage(id, { tags: tags.length ? tags : undefined });

  /** The image file stays in the workspace. */
  removeCover = (id: string): Promise<void> => this.patchPage(id, { cover: undefined });

  pickCover = async (id: string): Promise<void> => {
    const path = this.m_state.path;
    if (path === null) return;
    try {
      const src = await commands.dialogOpen({
        options: {
          title: translate("app.dlgChooseCover"),
          multiple: false,
          filters: [{ name: translate("app.filterImage"), extensions: COVER_EXTENSIONS }],
        },
      });
      if (typeof src !== "string" || src === "") return;
      const stored = await commands.importCover({ path, dest: coverDestination(id, src, crypto.randomUUID()), src });
      if (this.m_state.path === path) await this.patchPage(id, { cover: String(stored) });
    } catch (reason) {
      this.fail(reason);
    }
  };

  // ---- workspace archives ----

  private async busy<T>(run: () => Promise<T>): Promise<T> {
    this.set({ busy: this.m_state.busy + 1 });
    try {
      return await run();
    } finally {
      this.set({ busy: this.m_state.busy - 1 });
    }
  }

  exportWorkspace = async (): Promise<void> => {
    const path = this.m_state.path;
    if (path === null) return;
    try {
      const name = path.split(/[/\\]/).filter((part) => part !== "").pop() ?? "workspace";
      const dest = await commands.dialogSave({
        options: { title: translate("app.dlgExportWorkspace"), defaultPath: `${name}.zip`, filters: ZIP_FILTER() },
      });
      if (typeof dest !== "string" || dest === "") return;
      await this.busy(() => commands.exportWorkspace({ path, dest }));
    } catch (reason) {
      this.fail(reason);
    }
  };

  importWorkspace = async (): Promise<void> => {
    try {
      const zipPath = await commands.dialogOpen({
        options: { title: translate("app.dlgChooseWorkspaceZip"), multiple: false, filters: ZIP_FILTER() },
      });
      if (typeof zipPath !== "string" || zipPath === "") return;
      const parent = await commands.dialogOpen({
        options: { title: translate("app.dlgImportWorkspaceDest"), directory: true, multiple: false },
      });
      if (typeof parent !== "string" || parent === "") return;
      const folder = await this.busy(() => commands.importWorkspace({ zipPath, parent }));
      await this.switchWorkspace(String(folder));
    } catch (reason) {
      this.fail(reason);
    }
  };
}
