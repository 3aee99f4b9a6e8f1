// The application shell's state and the page pipeline: opening workspaces and
// pages, saving, and keeping the search index checked. Kept free of React so the
// ordering rules can be read (and tested) in one place. The tree edits, search,
// page header and archives reach it only through ShellCoreAccess; the
// ShellController puts them together for the components.

import { indexFields, readStoredDocument, unsupportedTypes, type Block } from "../editor/document";
import type { HandOver, SaveOptions } from "../editor/handOver";
import type { LiveEditor } from "../editor/liveEditor";
import { commands } from "../foundations/commands.generated";
import { loadSettings } from "../foundations/settings";
import { translate } from "../foundations/translate";
import { HistoryCapture, nodeText } from "./history/historyCapture";
import { historyNoticesOpened } from "./history/historyNotices";
import { refreshIndex } from "./indexRefresh";
import { manifestAfterSave } from "./manifestEdits";
import { ManifestChangedError, ManifestStore } from "./manifestStore";
import {
  forgetRecentWorkspace,
  readRecentWorkspaces,
  readStoredViewState,
  recordRecentWorkspace,
  rememberWorkspace,
  rememberedWorkspace,
  type RecentWorkspace,
} from "./recentWorkspaces";
import type { SearchHit } from "./search";
import { TaskQueue } from "./taskQueue";
import { collapsedAtOpen, revealNode, storeTreeView } from "./treeFollow";
import { findNode, isFolder, type Manifest, type PageNode } from "./tree";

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
  /** Changes whenever a page's content is put in the editor (a page opened, or the editor made anew). */
  editorKey: number;
  /**
   * The editor stays drawn, hidden and read-only, while no page shows in it (the next page
   * loading, or one it cannot show): opening the next page then only swaps its document.
   */
  keepEditor: boolean;
  error: string | null;
  collapsed: ReadonlySet<string>;
  autoRenameId: string | null;
  activeTag: string | null;
  version: string | null;
  /** Long host commands (workspace archives) running now. */
  busy: number;
  backlinksRefresh: number;
  /**
   * Set until the workspace remembered from the last run has opened, failed, or
   * been waited for long enough: the window shows nothing meanwhile, rather than
   * the no-workspace screen it is about to replace.
   */
  starting: boolean;
  /** The search box's text, as typed. */
  query: string;
  /** The answer to the latest search sent, bin included; the sidebar leaves binned pages out. */
  searchHits: SearchHit[];
  /** A search for the current query is waiting or on its way: `searchHits` do not answer it yet. */
  searching: boolean;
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
  keepEditor: false,
  error: null,
  collapsed: new Set(),
  autoRenameId: null,
  activeTag: null,
  version: null,
  busy: 0,
  backlinksRefresh: 0,
  starting: true,
  query: "",
  searchHits: [],
  searching: false,
};

/** How long the window stays blank at start for the last workspace to open. */
export const START_PATIENCE_MS = 5_000;

/** How long after the last save the index is checked again, for saves whose index update failed. */
export const INDEX_RECHECK_MS = 20_000;

export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

/**
 * What the core offers the groups of actions built on it (tree edits, search,
 * page header, archives). The state is theirs to read and patch; everything
 * that touches the page pipeline's own bookkeeping (which load is current,
 * whose saves are waiting, which manifest stamp was read) stays behind these
 * calls.
 */
export interface ShellCoreAccess {
  readonly state: ShellState;
  /** Merges the patch into the state and tells the subscribers and watchers. */
  update(patch: Partial<ShellState>): void;
  /** Shows the reason in the error bar. */
  fail(reason: unknown): void;
  /**
   * Runs the task on the queue the saves use: it starts after every save and
   * edit asked for before it, and so sees the manifest they left.
   */
  enqueue<T>(task: () => Promise<T>): Promise<T>;
  /** Takes the open editor's waiting change and resolves once it and every queued save ran. */
  takeLastEdits(): Promise<void>;
  /**
   * Writes the manifest of a workspace; `reapply` redoes the change on a fresh
   * copy when another writer changed the file (null: nothing left to redo).
   * False once the failure is shown; the tree in memory keeps the change.
   */
  writeManifest(path: string, manifest: Manifest, reapply: (fresh: Manifest) => Manifest | null): Promise<boolean>;
  /** Opens a collapsed folder (null: the top level, nothing to do). */
  expand(id: string | null): void;
  /**
   * Closes the open page at once when it is one of `pageIds`; its editor queues
   * its last save behind whatever task runs now.
   */
  closePageAmong(pageIds: readonly string[]): void;
  /** Checks the search index of the workspace and fills in what it misses. */
  checkIndex(path: string, thorough: boolean): Promise<void>;
  openPage(id: string, autoFocus?: boolean): Promise<void>;
  switchWorkspace(path: string): Promise<void>;
  /** Called after every state change, with the state before it; returns the way to stop. */
  watch(watcher: (before: ShellState) => void): () => void;
  /** The page history's side of the save path. */
  readonly history: HistoryCapture;
  /** The editor mounted now, if one is. */
  liveEditor(): LiveEditor | null;
}

export class ShellCore implements ShellCoreAccess {
  private m_state: ShellState = { ...INITIAL_STATE, recent: readRecentWorkspaces() };
  private readonly m_listeners = new Set<() => void>();
  private readonly m_watchers = new Set<(before: ShellState) => void>();
  // Saves and structural edits share one queue: each runs on the manifest that
  // is current when its turn comes, and saves of one page keep their order.
  private readonly m_queue = new TaskQueue();
  // Saves are numbered as they are asked for; per page, the newest one started so far.
  private m_saveOrder = 0;
  private readonly m_latestSave = new Map<string, number>();
  private m_loadCounter = 0;
  private m_openCounter = 0;
  // The hand-over of each editor mounted now; in practice one.
  private readonly m_handOvers = new Set<HandOver>();
  private m_saver: { path: string; pageId: string; save: (document: Block[], options?: SaveOptions) => Promise<void> } | null = null;
  private readonly m_manifests = new ManifestStore();
  private m_indexTimer: ReturnType<typeof setTimeout> | null = null;
  private m_indexRefreshing: string | null = null;
  private readonly m_indexUnavailableTold = new Set<string>();
  private readonly m_liveEditors = new Set<LiveEditor>();
  readonly history = new HistoryCapture({ intervalMinutes: () => loadSettings().historyIntervalMinutes });
  get state(): ShellState {
    return this.m_state;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  };

  getState = (): ShellState => this.m_state;

  watch = (watcher: (before: ShellState) => void): (() => void) => {
    this.m_watchers.add(watcher);
    return () => this.m_watchers.delete(watcher);
  };

  update = (patch: Partial<ShellState>): void => {
    this.set(patch);
  };

  private set(patch: Partial<ShellState>): void {
    const before = this.m_state;
    this.m_state = { ...before, ...patch };
    for (const listener of this.m_listeners) listener();
    // The manifest too: which nodes have children decides what a large workspace stores.
    const viewChanged =
      before.path !== this.m_state.path ||
      before.selectedId !== this.m_state.selectedId ||
      before.collapsed !== this.m_state.collapsed ||
      before.manifest !== this.m_state.manifest;
    if (viewChanged && this.m_state.path !== null && this.m_state.manifest !== null) {
      storeTreeView(this.m_state.path, this.m_state.manifest, this.m_state.selectedId, this.m_state.collapsed);
    }
    // Last, so a watcher that patches the state again sees this change fully done.
    for (const watcher of this.m_watchers) watcher(before);
  }

  enqueue = <T>(task: () => Promise<T>): Promise<T> => this.m_queue.run(task);

  fail = (reason: unknown): void => {
    this.set({ error: errorText(reason) });
  };

  clearError = (): void => this.set({ error: null });

  /**
   * The editor puts its hand-over here while it is mounted; the shell asks for it before it reads
   * anything, so the order the screen is torn down in does not matter.
   */
  registerHandOver = (handOver: HandOver): (() => void) => {
    this.m_handOvers.add(handOver);
    return () => this.m_handOvers.delete(handOver);
  };

  /** The editor puts itself here while it is mounted, for the page history to read and restore through. */
  registerLiveEditor = (live: LiveEditor): (() => void) => {
    this.m_liveEditors.add(live);
    return () => this.m_liveEditors.delete(live);
  };

  liveEditor = (): LiveEditor | null => [...this.m_liveEditors].at(-1) ?? null;

  /** Asks every mounted editor for its waiting change and resolves once each has answered. */
  private handOver(options?: SaveOptions): Promise<void> {
    const answers = [...this.m_handOvers].map(async (handOver) => handOver(options));
    return Promise.allSettled(answers).then(() => undefined);
  }

  /**
   * Takes the last edits from the editor of the open page, takes it off screen, if one is drawn,
   * and waits for every queued save. With `keep` (another page of the same workspace opens) it
   * stays, hidden and read-only, for that page's document; otherwise it is torn down. The
   * hand-over goes before the state changes, so those edits are queued under the page they
   * belong to before anything else is.
   */
  private async settleEditor(patch: Partial<ShellState> = {}, keep = false): Promise<void> {
    const { loaded, unsupported, selectedId, keepEditor } = this.m_state;
    const editorDrawn = selectedId !== null && ((loaded && unsupported === null) || keepEditor);
    const handedOver = this.handOver();
    if (editorDrawn) this.set({ loaded: false, ...patch, keepEditor: keep });
    else if (Object.keys(patch).length) this.set(patch);
    await handedOver;
    await this.m_queue.idle();
  }

  // ---- start-up and workspaces ----

  async start(): Promise<void> {
    commands.appVersion().then(
      (version) => this.set({ version: String(version) }),
      // Without an answer the version card leaves the number out; nothing for the user to act on.
      () => {},
    );
    const last = rememberedWorkspace();
    if (!last) {
      this.set({ starting: false });
      return;
    }
    // A folder that never answers (a stalled network mount) must not keep the window blank.
    const patience = setTimeout(() => this.set({ starting: false }), START_PATIENCE_MS);
    try {
      await this.openWorkspace(last);
    } finally {
      clearTimeout(patience);
      if (this.m_state.starting) this.set({ starting: false });
    }
  }

  async openWorkspace(path: string): Promise<void> {
    const attempt = ++this.m_openCounter;
    const previousPage = this.m_state.loaded ? this.m_state.selectedId : null;
    await this.settleEditor();
    let manifest: Manifest;
    let stamp: string;
    try {
      ({ manifest, stamp } = await this.m_manifests.read(path));
    } catch (reason) {
      if (attempt !== this.m_openCounter) return;
      this.fail(reason);
      // The workspace that was open stays open, with its page shown again as saved.
      if (previousPage !== null && this.m_state.selectedId === previousPage) void this.openPage(previousPage);
      return;
    }
    if (attempt !== this.m_openCounter) return;
    if (!Array.isArray(manifest?.pages)) manifest = { ...manifest, pages: [] };
    historyNoticesOpened(path);
    const view = readStoredViewState(path);
    this.m_loadCounter++;
    this.m_manifests.adopt(stamp);
    this.set({
      path,
      manifest,
      selectedId: null,
      loaded: false,
      initialContent: null,
      unsupported: null,
      autoFocus: false,
      keepEditor: false,
      collapsed: collapsedAtOpen(manifest, view),
      activeTag: null,
      query: "",
      autoRenameId: null,
      error: null,
      recent: recordRecentWorkspace(path),
    });
    const remembered = view && view.selectedId !== null ? findNode(manifest.pages, view.selectedId) : undefined;
    if (remembered && !isFolder(remembered)) await this.openPage(remembered.id);
    // After the page: its read goes before the first index work.
    void this.checkIndex(path, true);
  }

  /** Writes the manifest of the open workspace; see ManifestStore.write. */
  private storeManifest(path: string, manifest: Manifest, reapply: (fresh: Manifest) => Manifest | null): Promise<void> {
    return this.m_manifests.write(path, manifest, reapply, {
      isOpen: (candidate) => this.m_state.path === candidate,
      show: (fresh) => this.set({ manifest: fresh }),
    });
  }

  /** A failed write is shown, so nobody quits believing it stored. */
  writeManifest = async (path: string, manifest: Manifest, reapply: (fresh: Manifest) => Manifest | null): Promise<boolean> => {
    try {
      await this.storeManifest(path, manifest, reapply);
      return true;
    } catch (reason) {
      this.fail(reason);
      return false;
    }
  };

  // ---- the search index ----

  /** One run at a time per workspace. */
  checkIndex = async (path: string, thorough: boolean): Promise<void> => {
    if (this.m_indexRefreshing === path) return;
    this.m_indexRefreshing = path;
    try {
      await refreshIndex(
        path,
        {
          queue: this.m_queue,
          isOpen: (candidate) => this.m_state.path === candidate,
          manifest: () => this.m_state.manifest,
          fail: (message) => this.fail(message),
          unavailableTold: this.m_indexUnavailableTold,
        },
        thorough,
      );
    } finally {
      if (this.m_indexRefreshing === path) this.m_indexRefreshing = null;
    }
  };

  /** A save whose index update failed still succeeds; a quiet moment after saving, the index is checked. */
  private scheduleIndexCheck(path: string): void {
    if (this.m_indexTimer !== null) clearTimeout(this.m_indexTimer);
    this.m_indexTimer = setTimeout(() => {
      this.m_indexTimer = null;
      if (this.m_state.path === path) void this.checkIndex(path, false);
    }, INDEX_RECHECK_MS);
  }

  /** Remembered before the attempt, so a folder that fails is still the one tried at the next start. */
  switchWorkspace = async (path: string): Promise<void> => {
    rememberWorkspace(path);
    await this.openWorkspace(path);
  };

  chooseWorkspace = async (): Promise<void> => {
    try {
      const path = await commands.dialogOpen({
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
    // The page's folders open, so the tree can show its row.
    const collapsed = revealNode(this.m_state.manifest?.pages ?? [], id, this.m_state.collapsed);
    await this.settleEditor({ selectedId: id, loaded: false, initialContent: null, unsupported: null, autoFocus, query: "", collapsed }, true);
    if (load !== this.m_loadCounter || path !== this.m_state.path) return;
    let text: string | null;
    try {
      text = await commands.readPage({ path, id });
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
    // A page this version cannot show is never saved, so its history has nothing to take.
    if (unsupported.length === 0) this.history.pageOpened(path, id, stored.blocks);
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

  expand = (id: string | null): void => {
    if (id === null || !this.m_state.collapsed.has(id)) return;
    const collapsed = new Set(this.m_state.collapsed);
    collapsed.delete(id);
    this.set({ collapsed });
  };

  closePageAmong = (pageIds: readonly string[]): void => {
    const open = this.m_state.selectedId;
    if (open === null || !pageIds.includes(open)) return;
    this.m_loadCounter++;
    // The editor's last save goes behind the task running now, into the same page.
    void this.handOver();
    this.set({ selectedId: null, loaded: false, initialContent: null, unsupported: null, keepEditor: false });
  };

  autoFocused = (): void => {
    if (this.m_state.autoFocus) this.set({ autoFocus: false });
  };

  /**
   * Builds the save callback for an editor opened on one page of one workspace:
   * whatever is opened later, its saves land there.
   */
  saverFor(path: string, pageId: string): (document: Block[], options?: SaveOptions) => Promise<void> {
    // The same function for the same page, so the editor's props stay stable across redraws.
    const cached = this.m_saver;
    if (cached && cached.path === path && cached.pageId === pageId) return cached.save;
    const save = (document: Block[], options: SaveOptions = {}) => {
      // An editor re-created for a language change starts from the latest edits.
      if (this.m_state.path === path && this.m_state.selectedId === pageId) this.m_state = { ...this.m_state, initialContent: document };
      const key = `${pageId}\n${path}`;
      const order = ++this.m_saveOrder;
      return this.m_queue.run(
        async () => {
          // An urgent save may have gone ahead of older ones of the same page: those hold less.
          if ((this.m_latestSave.get(key) ?? 0) > order) return;
          this.m_latestSave.set(key, order);
          await this.save(path, pageId, document);
        },
        { first: options.urgent },
      );
    };
    this.m_saver = { path, pageId, save };
    return save;
  }

  private async save(path: string, pageId: string, document: Block[]): Promise<void> {
    try {
      const untitled = translate("app.untitled");
      let title: string;
      // The page as history keeps it before this save renames it, and after.
      const nodeBefore = this.m_state.path === path ? findNode(this.m_state.manifest?.pages ?? [], pageId) : undefined;
      if (this.m_state.path === path && this.m_state.manifest) {
        const after = manifestAfterSave(this.m_state.manifest, pageId, document, untitled);
        title = after.title;
        if (after.manifest !== this.m_state.manifest) {
          this.set({ manifest: after.manifest });
          try {
            await this.storeManifest(path, after.manifest, (fresh) => manifestAfterSave(fresh, pageId, document, untitled).manifest);
          } catch (reason) {
            // The tree was reloaded from disk; the page's words are saved all the same.
            if (!(reason instanceof ManifestChangedError)) throw reason;
            this.fail(reason);
          }
        }
      } else {
        // The workspace closed before this save's turn: its manifest is not in memory any more.
        title = manifestAfterSave({ pages: [] }, pageId, document, untitled).title;
      }
      const titleBefore = nodeBefore?.title ?? title;
      await this.history.beforeSave(path, pageId, titleBefore, nodeText(nodeBefore, pageId, titleBefore));
      await commands.savePage({
        path,
        id: pageId,
        content: JSON.stringify(document),
        title,
        ...indexFields(document),
      });
      const nodeAfter = this.m_state.path === path ? findNode(this.m_state.manifest?.pages ?? [], pageId) : undefined;
      this.history.afterSave(path, pageId, document, title, nodeText(nodeAfter, pageId, title));
      this.set({ backlinksRefresh: this.m_state.backlinksRefresh + 1 });
      this.scheduleIndexCheck(path);
    } catch (reason) {
      this.fail(reason);
    }
  }

  /** Resolves once every save and edit queued so far has run, with the versions they asked for. */
  whenSaved = async (): Promise<void> => {
    await this.m_queue.idle();
    await this.history.idle();
  };

  /**
   * Before the window goes: the editor hands over its last edits ahead of the other queued work
   * (`urgent`), and the queue runs dry.
   */
  saveBeforeClose = async (): Promise<void> => {
    await this.handOver({ urgent: true });
    await this.m_queue.idle();
    await this.history.idle();
  };

  takeLastEdits = async (): Promise<void> => {
    await this.handOver();
    await this.m_queue.idle();
  };

  /** Re-creates the editor (language change): the old one hands over its last edits first. */
  recreateEditor = async (): Promise<void> => {
    const page = this.m_state.selectedId;
    if (page === null) return;
    if (!this.m_state.loaded || this.m_state.unsupported !== null) {
      // Kept hidden between pages: the next page gets a new editor rather than this one.
      if (this.m_state.keepEditor) this.set({ keepEditor: false });
      return;
    }
    const load = ++this.m_loadCounter;
    await this.settleEditor();
    if (load !== this.m_loadCounter || this.m_state.selectedId !== page) return;
    // The saver kept the document as last edited: the new editor starts from it.
    this.set({ loaded: true, editorKey: load });
  };
}
