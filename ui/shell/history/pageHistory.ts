// The page history as the shell offers it: whether the panel is open, the version shown in the
// preview, and the actions on a version (restore in place, restore as a copy, name it). The
// save path's side is HistoryCapture; this reaches the page through the core and its live editor.

import { readStoredDocument, unsupportedTypes, type Block } from "../../editor/document";
import { commands, type HistoryEntry } from "../../foundations/commands.generated";
import { translate } from "../../foundations/translate";
import type { ShellCoreAccess } from "../ShellCore";
import { findNode } from "../tree";
import { nodeText } from "./historyCapture";

export type PreviewMode = "changes" | "version";

export interface HistoryPreviewState {
  versionId: string;
  pageId: string;
  version: Block[];
  /** The page as it was when the version was picked, to compare against. */
  current: Block[];
}

export interface PageHistoryState {
  open: boolean;
  preview: HistoryPreviewState | null;
  mode: PreviewMode;
}

const CLOSED: PageHistoryState = { open: false, preview: null, mode: "changes" };

export interface ReadVersion {
  blocks: Block[];
  title: string;
}

/** Copies a page right after another one with the given content (the tree edits do it). */
export type CopyWithContent = (id: string, title: string, blocks: readonly Block[]) => Promise<void>;

export class PageHistory {
  private m_state: PageHistoryState = CLOSED;
  private readonly m_listeners = new Set<() => void>();
  private m_pick = 0;

  constructor(
    private readonly core: ShellCoreAccess,
    private readonly copyWithContent: CopyWithContent,
  ) {
    // Another workspace closes the panel; another page keeps it open for that page, without the
    // preview, which was of the page before.
    core.watch((before) => {
      const { path, selectedId } = core.state;
      if (before.path !== path) {
        this.m_pick++;
        if (this.m_state.open || this.m_state.preview) this.set({ open: false, preview: null });
      } else if (before.selectedId !== selectedId && this.m_state.preview) {
        this.set({ preview: null });
      }
    });
  }

  subscribe = (listener: () => void): (() => void) => {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  };

  getState = (): PageHistoryState => this.m_state;

  private set(patch: Partial<PageHistoryState>): void {
    this.m_state = { ...this.m_state, ...patch };
    for (const listener of this.m_listeners) listener();
  }

  /** Opens the panel beside the page, opening the page first when another one shows. */
  open = async (pageId: string): Promise<void> => {
    this.set({ open: true });
    if (this.core.state.selectedId !== pageId) await this.core.openPage(pageId);
  };

  close = (): void => {
    this.m_pick++;
    this.set({ open: false, preview: null });
    const live = this.core.liveEditor();
    if (live) requestAnimationFrame(() => live.focus());
  };

  /** Told after every version the page's history takes. */
  watchTaken = (watcher: (path: string, pageId: string, entry: HistoryEntry) => void): (() => void) => this.core.history.watchTaken(watcher);

  list = (path: string, pageId: string): Promise<HistoryEntry[]> =>
    commands.historyList({ path, id: pageId }).then((entries) => (Array.isArray(entries) ? entries : []));

  /** A stored version as blocks; refused when it holds what this version of the app cannot show. */
  read = async (path: string, versionId: string): Promise<ReadVersion> => {
    const version = await commands.historyRead({ path, version: versionId });
    const stored = readStoredDocument(typeof version?.content === "string" ? version.content : "");
    if (!stored.ok) throw new Error(stored.error);
    const blocks = stored.blocks ?? [];
    const unsupported = unsupportedTypes(blocks);
    if (unsupported.length) throw new Error(translate("history.unsupportedVersion", { types: unsupported.join(", ") }));
    return { blocks, title: typeof version.title === "string" ? version.title : "" };
  };

  /** Shows the version in the preview; only the latest pick shows. */
  select = async (versionId: string): Promise<void> => {
    const { path, selectedId: pageId } = this.core.state;
    if (path === null || pageId === null) return;
    const pick = ++this.m_pick;
    let version: ReadVersion;
    try {
      version = await this.read(path, versionId);
    } catch (reason) {
      if (pick === this.m_pick) this.core.fail(reason);
      return;
    }
    if (pick !== this.m_pick || this.core.state.path !== path || this.core.state.selectedId !== pageId) return;
    const live = this.core.liveEditor();
    const current = live && live.pageId() === pageId ? live.document() : (this.core.state.initialContent ?? []);
    this.set({ preview: { versionId, pageId, version: version.blocks, current } });
  };

  /** Back to the page itself. */
  clearPreview = (): void => {
    this.m_pick++;
    if (this.m_state.preview) this.set({ preview: null });
  };

  setMode = (mode: PreviewMode): void => this.set({ mode });

  /** Names the version ("" removes its name); the failure is the caller's to show. */
  name = (path: string, versionId: string, name: string): Promise<void> =>
    commands.historyName({ path, version: versionId, name: name.trim() }).then(() => undefined);

  /** The page's title and node as history keeps them now. */
  private described(path: string, pageId: string): { title: string; node: string } {
    const node = this.core.state.path === path ? findNode(this.core.state.manifest?.pages ?? [], pageId) : undefined;
    const title = node?.title ?? translate("app.untitled");
    return { title, node: nodeText(node, pageId, title) };
  }

  /** What the import flows tell the editor of one page: the page before the import goes in. */
  beforeImportFor =
    (path: string, pageId: string) =>
    (current: Block[]): void => {
      const { title, node } = this.described(path, pageId);
      void this.core.enqueue(() => this.core.history.event(path, pageId, "import", current, title, node));
    };

  /**
   * Puts the version back into the open page as one edit Undo takes back: first the page as it
   * is now becomes a version ("before-restore"), then the editor's content is replaced and saved
   * through the ordinary save (file, index, title), then the result becomes a version ("restored").
   */
  restore = async (versionId: string): Promise<boolean> => {
    const { path, selectedId: pageId } = this.core.state;
    if (path === null || pageId === null) return false;
    let version: ReadVersion;
    try {
      version = await this.read(path, versionId);
    } catch (reason) {
      this.core.fail(reason);
      return false;
    }
    // Typing of the last moments is saved first, so it is in the version taken before.
    await this.core.takeLastEdits();
    const live = this.core.liveEditor();
    if (this.core.state.path !== path || this.core.state.selectedId !== pageId || !live || live.pageId() !== pageId) return false;
    const current = live.document();
    const before = this.described(path, pageId);
    this.core.history.quiet(path, pageId, true);
    try {
      void this.core.enqueue(() => this.core.history.event(path, pageId, "before-restore", current, before.title, before.node));
      live.replaceDocument(version.blocks);
      const restored = live.document();
      // The editor hands the new content to the ordinary save, queued behind the version above.
      await this.core.takeLastEdits();
      const after = this.described(path, pageId);
      await this.core.enqueue(() => this.core.history.event(path, pageId, "after-restore", restored, after.title, after.node));
    } finally {
      this.core.history.quiet(path, pageId, false);
    }
    this.m_pick++;
    this.set({ preview: null });
    // Once the editor shows again in place of the preview: a hidden one takes no focus.
    requestAnimationFrame(() => live.focus());
    return true;
  };

  /** The version as a new page right after the open one, under the version's title. */
  restoreAsCopy = async (versionId: string): Promise<void> => {
    const { path, selectedId: pageId } = this.core.state;
    if (path === null || pageId === null) return;
    let version: ReadVersion;
    try {
      version = await this.read(path, versionId);
    } catch (reason) {
      this.core.fail(reason);
      return;
    }
    await this.copyWithContent(pageId, version.title, version.blocks);
  };
}
