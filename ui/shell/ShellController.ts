// The application shell's state and everything that changes it: opening
// workspaces and pages, saving, and the structural edits of the tree. Kept free
// of React so the ordering rules can be read (and tested) in one place; the
// components subscribe to it and call its methods.

import { linkedPageIds, NEW_PAGE_DOCUMENT, plainText, readStoredDocument, unsupportedTypes, type Block } from "../editor/document";
import { invoke } from "../foundations/host";
import { translate } from "../foundations/translate";
import {
  manifestAfterSave,
  newNodeId,
  trashEntry,
  withEntryRemoved,
  withMove,
  withNode,
  withRename,
  withRestored,
  withTrashed,
} from "./manifestEdits";
import {
  forgetRecentWorkspace,
  readRecentWorkspaces,
  readViewState,
  recordRecentWorkspace,
  rememberWorkspace,
  rememberedWorkspace,
  writeViewState,
  type RecentWorkspace,
} from "./recentWorkspaces";
import { TaskQueue } from "./taskQueue";
import { collectPageIds, findNode, isFolder, type DropPosition, type Manifest, type PageNode, type TrashEntry } from "./tree";

export interface ShellState {
  path: string | null;
  manifest: Manifest | null;
  recent: RecentWorkspace[];
  /** The open page: never a folder. */
  selectedId: string | null;
  loaded: boolean;
  /** The document the editor starts from; null gives the editor's own empty document. */
  initialContent: Block[] | null;
  unsupported: string[] | null;
  autoFocus: boolean;
  /** Changes whenever a new editor must be created for the open page. */
  editorKey: number;
  error: string | null;
  collapsed: ReadonlySet<string>;
  autoRenameId: string | null;
  activeTag: string | null;
  version: string | null;
  /** Long host commands (workspace archives) running now. */
  busy: number;
  backlinksRefresh: number;
}

export const INITIAL_STATE: ShellState = {
  path: null,
  manifest: null,
  recent: [],
  selectedId: null,
  loaded: false,
  initialContent: null,
  unsupported: null,
  autoFocus: false,
  editorKey: 0,
  error: null,
  collapsed: new Set(),
  autoRenameId: null,
  activeTag: null,
  version: null,
  busy: 0,
  backlinksRefresh: 0,
};

export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

const ZIP_FILTER = () => [{ name: translate("app.filterZip"), extensions: ["zip"] }];

export class ShellController {
  private m_state: ShellState = { ...INITIAL_STATE, recent: readRecentWorkspaces() };
  private readonly m_listeners = new Set<() => void>();
  // Saves and structural edits share one queue: each runs on the manifest that
  // is current when its turn comes, and saves of one page keep their order.
  private readonly m_queue = new TaskQueue();
  private m_loadCounter = 0;
  private m_openCounter = 0;
  private m_editors = 0;
  private readonly m_editorGone: (() => void)[] = [];
  private m_saver: { path: string; pageId: string; save: (document: Block[]) => Promise<void> } | null = null;
  /**
   * Draws a state change at once. The components install React's synchronous
   * flush here, so that closing the editor runs its teardown (and queues its
   * last save) before the caller goes on to read anything.
   */
  private commitNow: (apply: () => void) => void = (apply) => apply();

  installCommit(commit: (apply: () => void) => void): void {
    this.commitNow = commit;
  }

  get state(): ShellState {
    return this.m_state;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  };

  getState = (): ShellState => this.m_state;

  private set(patch: Partial<ShellState>): void {
    const before = this.m_state;
    this.m_state = { ...before, ...patch };
    for (const listener of this.m_listeners) listener();
    const viewChanged =
      before.path !== this.m_state.path ||
      before.selectedId !== this.m_state.selectedId ||
      before.collapsed !== this.m_state.collapsed;
    if (viewChanged && this.m_state.path !== null && this.m_state.manifest !== null) {
      writeViewState(this.m_state.path, { selectedId: this.m_state.selectedId, collapsed: [...this.m_state.collapsed] });
    }
  }

  fail = (reason: unknown): void => {
    this.set({ error: errorText(reason) });
  };

  clearError = (): void => this.set({ error: null });

  /** The page column reports its editor here, so closing can wait until the editor is really gone. */
  editorMounted = (): void => {
    this.m_editors++;
  };

  editorUnmounted = (): void => {
    if (--this.m_editors > 0) return;
    for (const resolve of this.m_editorGone.splice(0)) resolve();
  };

  private editorGone(): Promise<void> {
    return this.m_editors === 0 ? Promise.resolve() : new Promise((resolve) => this.m_editorGone.push(resolve));
  }

  /**
   * Closes the editor of the open page, if one is drawn, and waits for every
   * queued save: the editor hands over its waiting change when it is torn down.
   */
  private async settleEditor(patch: Partial<ShellState> = {}): Promise<void> {
    const editorOpen = this.m_state.loaded && this.m_state.unsupported === null && this.m_state.selectedId !== null;
    if (editorOpen) this.commitNow(() => this.set({ loaded: false, ...patch }));
    else if (Object.keys(patch).length) this.set(patch);
    await this.editorGone();
    await this.m_queue.idle();
  }

  // ---- start-up and workspaces ----

  async start(): Promise<void> {
    invoke<string>("app_version").then(
      (version) => this.set({ version: String(version) }),
      () => {},
    );
    const last = rememberedWorkspace();
    if (last) await this.openWorkspace(last);
  }

  async openWorkspace(path: string): Promise<void> {
    const attempt = ++this.m_openCounter;
    const previousPage = this.m_state.loaded ? this.m_state.selectedId : null;
    await this.settleEditor();
    let manifest: Manifest;
    try {
      manifest = await invoke<Manifest>("open_workspace", { path });
    } catch (reason) {
      if (attempt !== this.m_openCounter) return;
      this.fail(reason);
      // The workspace that was open stays open, with its page shown again as saved.
      if (previousPage !== null && this.m_state.selectedId === previousPage) void this.openPage(previousPage);
      return;
    }
    if (attempt !== this.m_openCounter) return;
    if (!Array.isArray(manifest?.pages)) manifest = { ...manifest, pages: [] };
    const view = readViewState(path);
    this.m_loadCounter++;
    this.set({
      path,
      manifest,
      selectedId: null,
      loaded: false,
      initialContent: null,
      unsupported: null,
      autoFocus: false,
      collapsed: new Set(view.collapsed),
      activeTag: null,
      autoRenameId: null,
      error: null,
      recent: recordRecentWorkspace(path),
    });
    const remembered = view.selectedId === null ? undefined : findNode(manifest.pages, view.selectedId);
    if (remembered && !isFolder(remembered)) await this.openPage(remembered.id);
  }

  /** Remembered before the attempt, so a folder that fails is still the one tried at the next start. */
  switchWorkspace = async (path: string): Promise<void> => {
    rememberWorkspace(path);
    await this.openWorkspace(path);
  };

  chooseWorkspace = async (): Promise<void> => {
    try {
      const path = await invoke<string | null>("dialog_open", {
        options: { title: translate("app.dlgChooseWorkspace"), directory: true, multiple: false },
      });
      if (typeof path === "string" && path !== "") await this.switchWorkspace(path);
    } catch (reason) {
      this.fail(reason);
    }
  };

  forgetWorkspace = (path: string): void => {
    this.set({ recent: forgetRecentWorkspace(path) });
  };

  // ---- pages ----

  openPage = async (id: string, autoFocus = false): Promise<void> => {
    const path = this.m_state.path;
    if (path === null) return;
    const load = ++this.m_loadCounter;
    await this.settleEditor({ selectedId: id, loaded: false, initialContent: null, unsupported: null, autoFocus });
    if (load !== this.m_loadCounter || path !== this.m_state.path) return;
    let text: string | null;
    try {
      text = await invoke<string | null>("read_page", { path, id });
    } catch (reason) {
      if (load === this.m_loadCounter) this.fail(reason);
      return;
    }
    if (load !== this.m_loadCounter) return;
    const stored = readStoredDocument(typeof text === "string" ? text : "");
    if (!stored.ok) {
      this.fail(stored.error);
      return;
    }
    const unsupported = stored.blocks ? unsupportedTypes(stored.blocks) : [];
    this.set({
      loaded: true,
      initialContent: stored.blocks,
      unsupported: unsupported.length ? unsupported : null,
      editorKey: load,
    });
  };

  /** A folder opens and closes; a page opens. */
  select = (node: PageNode): void => {
    if (isFolder(node)) this.toggleExpand(node.id);
    else void this.openPage(node.id);
  };

  toggleExpand = (id: string): void => {
    const collapsed = new Set(this.m_state.collapsed);
    if (!collapsed.delete(id)) collapsed.add(id);
    this.set({ collapsed });
  };

  private expand(id: string | null): void {
    if (id === null || !this.m_state.collapsed.has(id)) return;
    const collapsed = new Set(this.m_state.collapsed);
    collapsed.delete(id);
    this.set({ collapsed });
  }

  autoFocused = (): void => {
    if (this.m_state.autoFocus) this.set({ autoFocus: false });
  };

  /**
   * Builds the save callback for an editor opened on one page of one workspace:
   * whatever is opened later, its saves land there.
   */
  saverFor(path: string, pageId: string): (document: Block[]) => Promise<void> {
    // The same function for the same page, so the editor's props stay stable across redraws.
    const cached = this.m_saver;
    if (cached && cached.path === path && cached.pageId === pageId) return cached.save;
    const save = (document: Block[]) => {
      // An editor re-created for a language change starts from the latest edits.
      if (this.m_state.path === path && this.m_state.selectedId === pageId) this.m_state = { ...this.m_state, initialContent: document };
      return this.m_queue.run(() => this.save(path, pageId, document));
    };
    this.m_saver = { path, pageId, save };
    return save;
  }

  private async save(path: string, pageId: string, document: Block[]): Promise<void> {
    try {
      const untitled = translate("app.untitled");
      let title: string;
      if (this.m_state.path === path && this.m_state.manifest) {
        const after = manifestAfterSave(this.m_state.manifest, pageId, document, untitled);
        title = after.title;
        if (after.manifest !== this.m_state.manifest) {
          this.set({ manifest: after.manifest });
          await invoke("save_manifest", { path, manifest: after.manifest });
        }
      } else {
        // The workspace closed before this save's turn: its manifest is not in memory any more.
        title = manifestAfterSave({ pages: [] }, pageId, document, untitled).title;
      }
      await invoke("save_page", {
        path,
        id: pageId,
        content: JSON.stringify(document),
        title,
        text: plainText(document),
        links: linkedPageIds(document),
      });
      this.set({ backlinksRefresh: this.m_state.backlinksRefresh + 1 });
    } catch (reason) {
      this.fail(reason);
    }
  }

  /** The host calls this before the window closes. */
  flushPendingSaves = async (): Promise<void> => {
    const page = this.m_state.loaded && this.m_state.unsupported === null ? this.m_state.selectedId : null;
    await this.settleEditor();
    // Should the window stay after all, the page comes back as saved.
    if (page !== null && this.m_state.selectedId === page && !this.m_state.loaded) void this.openPage(page);
  };

  /** Re-creates the editor (language change): the old one hands over its last edits first. */
  recreateEditor = async (): Promise<void> => {
    const page = this.m_state.selectedId;
    if (!this.m_state.loaded || this.m_state.unsupported !== null || page === null) return;
    const load = ++this.m_loadCounter;
    await this.settleEditor();
    if (load !== this.m_loadCounter || this.m_state.selectedId !== page) return;
    // The saver kept the document as last edited: the new editor starts from it.
    this.set({ loaded: true, editorKey: load });
  };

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
  private async writeManifest(path: string, manifest: Manifest): Promise<boolean> {
    try {
      await invoke("save_manifest", { path, manifest });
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
      const next = withNode(manifest, { id, title, kind: "page", children: [] }, parentId);
      this.set({ manifest: next });
      this.expand(parentId);
      if (!(await this.writeManifest(path, next))) return false;
      try {
        await invoke("save_page", { path, id, content: JSON.stringify(NEW_PAGE_DOCUMENT), title, text: "", links: [] });
      } catch {
        return false;
      }
      return true;
    });
    if (written) await this.openPage(id, true);
  };

  newFolder = async (parentId: string | null): Promise<void> => {
    const id = newNodeId();
    const written = await this.edit(async (path, manifest) => {
      const next = withNode(manifest, { id, title: translate("app.newFolderTitle"), kind: "folder", children: [] }, parentId);
      this.set({ manifest: next });
      this.expand(parentId);
      return this.writeManifest(path, next);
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
      if (!(await this.writeManifest(path, next)) || isFolder(node)) return;
      // The page file carries the title for the index: rewrite it, content untouched.
      try {
        const raw = await invoke<string | null>("read_page", { path, id });
        const content = typeof raw === "string" ? raw : "";
        const stored = readStoredDocument(content);
        const blocks = stored.ok ? (stored.blocks ?? []) : [];
        await invoke("save_page", { path, id, content, title, text: plainText(blocks), links: linkedPageIds(blocks) });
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
      await this.writeManifest(path, next);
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
      await this.writeManifest(path, trashed.manifest);
    });
  };

  restore = async (id: string): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const restored = withRestored(manifest, id);
      if (!restored) return;
      this.set({ manifest: restored.manifest });
      this.expand(restored.parentId);
      await this.writeManifest(path, restored.manifest);
    });
  };

  private async deleteFiles(path: string, entry: TrashEntry): Promise<void> {
    for (const pageId of collectPageIds(entry.node)) {
      try {
        await invoke("delete_page", { path, id: pageId });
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
      await this.writeManifest(path, next);
    });
  };

  emptyTrash = async (): Promise<void> => {
    await this.edit(async (path, manifest) => {
      const entries = manifest.trash ?? [];
      if (entries.length === 0) return;
      for (const entry of entries) await this.deleteFiles(path, entry);
      const next: Manifest = { ...(this.m_state.manifest ?? manifest) };
      delete next.trash;
      this.set({ manifest: next });
      await this.writeManifest(path, next);
    });
  };

  selectTag = (tag: string | null): void => this.set({ activeTag: tag });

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
      const dest = await invoke<string | null>("dialog_save", {
        options: { title: translate("app.dlgExportWorkspace"), defaultPath: `${name}.zip`, filters: ZIP_FILTER() },
      });
      if (typeof dest !== "string" || dest === "") return;
      await this.busy(() => invoke("export_workspace", { path, dest }));
    } catch (reason) {
      this.fail(reason);
    }
  };

  importWorkspace = async (): Promise<void> => {
    try {
      const zipPath = await invoke<string | null>("dialog_open", {
        options: { title: translate("app.dlgChooseWorkspaceZip"), multiple: false, filters: ZIP_FILTER() },
      });
      if (typeof zipPath !== "string" || zipPath === "") return;
      const parent = await invoke<string | null>("dialog_open", {
        options: { title: translate("app.dlgImportWorkspaceDest"), directory: true, multiple: false },
      });
      if (typeof parent !== "string" || parent === "") return;
      const folder = await this.busy(() => invoke<string>("import_workspace", { zipPath, parent }));
      await this.switchWorkspace(String(folder));
    } catch (reason) {
      this.fail(reason);
    }
  };
}
