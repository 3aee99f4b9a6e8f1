// The save path's side of the page history: keeps, per workspace and page, when the newest
// version was taken and what the page held when it was opened, and takes the versions the
// capture rule asks for. History is a safety net: every failure is told once and swallowed, and
// the versions a save asks for are written behind it, so no save waits for them or fails because
// of them.

import type { Block } from "../../editor/document";
import { commands, type HistoryEntry } from "../../foundations/commands.generated";
import type { PageNode } from "../tree";
import { captures, type CaptureEvent, type HistoryReason } from "./captureRule";
import { reportHistoryUnavailable } from "./historyNotices";

interface PageRecord {
  /** When the newest version was taken; the answer to the list asked for at opening until it is known. */
  newestAt: Promise<number | null> | number | null;
  /** The page as it was read when it opened; dropped after its first save. */
  loaded: Block[] | null;
  firstSave: boolean;
}

export interface HistoryCaptureOptions {
  /** The `historyIntervalMinutes` setting, read at each save. */
  intervalMinutes: () => number;
}

export type TakenWatcher = (path: string, pageId: string, entry: HistoryEntry) => void;

const errorText = (reason: unknown) => (reason instanceof Error ? reason.message : String(reason));

const keyOf = (path: string, pageId: string) => `${pageId}\n${path}`;

/** The node as history keeps it: everything but its subpages. */
export function nodeText(node: PageNode | undefined, pageId: string, title: string): string {
  if (!node) return JSON.stringify({ id: pageId, title, kind: "page" });
  const kept: Partial<PageNode> = { ...node };
  delete kept.children;
  return JSON.stringify(kept);
}

export class HistoryCapture {
  private readonly m_pages = new Map<string, PageRecord>();
  // The saves of one page while it is restored take no version of their own.
  private readonly m_quiet = new Set<string>();
  private readonly m_watchers = new Set<TakenWatcher>();
  private m_chain: Promise<void> = Promise.resolve();

  constructor(private readonly m_options: HistoryCaptureOptions) {}

  /** Told after every version taken; returns the way to stop. */
  watchTaken(watcher: TakenWatcher): () => void {
    this.m_watchers.add(watcher);
    return () => this.m_watchers.delete(watcher);
  }

  /** A page opened: its session starts, and the time of its newest version is asked for (one cheap list). */
  pageOpened(path: string, pageId: string, loaded: Block[] | null): void {
    // Saves of the pages opened before have all run by now: what they held at opening is done with.
    for (const record of this.m_pages.values()) record.loaded = null;
    this.m_pages.set(keyOf(path, pageId), { newestAt: this.fetchNewest(path, pageId), loaded: loaded ?? [], firstSave: true });
  }

  private fetchNewest(path: string, pageId: string): Promise<number | null> {
    const key = keyOf(path, pageId);
    return commands.historyList({ path, id: pageId }).then(
      (entries) => {
        const newest = Array.isArray(entries) && entries.length > 0 ? Math.max(...entries.map((entry) => entry.at)) : null;
        const record = this.m_pages.get(key);
        // A version taken meanwhile is newer than what the list knew.
        if (record && typeof record.newestAt !== "number") record.newestAt = newest;
        return newest;
      },
      (reason) => {
        reportHistoryUnavailable(errorText(reason));
        return null;
      },
    );
  }

  private record(path: string, pageId: string): PageRecord {
    const key = keyOf(path, pageId);
    let record = this.m_pages.get(key);
    if (!record) {
      // Saved without being opened here (nothing in this session read it): what it held before is unknown.
      record = { newestAt: this.fetchNewest(path, pageId), loaded: null, firstSave: true };
      this.m_pages.set(key, record);
    }
    return record;
  }

  /** When the page's newest version was taken, as far as this session knows. */
  async newestAt(path: string, pageId: string): Promise<number | null> {
    return await this.record(path, pageId).newestAt;
  }

  /** Stores a version; null when it equals the newest one, undefined when history failed (told once). */
  async take(
    path: string,
    pageId: string,
    reason: HistoryReason,
    blocks: readonly Block[],
    title: string,
    node: string,
  ): Promise<HistoryEntry | null | undefined> {
    let entry: HistoryEntry | null;
    try {
      entry = await commands.historyAdd({ path, id: pageId, blocks: blocks.map((block) => JSON.stringify(block)), title, node, reason });
    } catch (reason) {
      reportHistoryUnavailable(errorText(reason));
      return undefined;
    }
    if (entry) {
      const record = this.record(path, pageId);
      const known = typeof record.newestAt === "number" ? record.newestAt : null;
      record.newestAt = known === null ? entry.at : Math.max(known, entry.at);
      for (const watcher of this.m_watchers) watcher(path, pageId, entry);
    }
    return entry;
  }

  private async rule(path: string, pageId: string, event: CaptureEvent) {
    const record = this.record(path, pageId);
    return captures({
      event,
      firstSave: record.firstSave,
      newestAt: await record.newestAt,
      now: Date.now(),
      intervalMinutes: this.m_options.intervalMinutes(),
    });
  }

  /**
   * In a save's queued task, before the page file is written: the original, when the rule wants
   * it. The save waits for this one, since its write is what would otherwise be lost; it comes
   * once a session at most.
   */
  async beforeSave(path: string, pageId: string, title: string, node: string): Promise<void> {
    const key = keyOf(path, pageId);
    const record = this.record(path, pageId);
    if (this.m_quiet.has(key) || !record.firstSave) return;
    const loaded = record.loaded;
    if (loaded === null) return;
    this.later(async () => {
      const wanted = (await this.rule(path, pageId, "save")).some((capture) => capture.content === "loaded");
      if (wanted) await this.take(path, pageId, "before-edit", loaded, title, node);
    });
    await this.m_chain;
  }

  /** In a save's queued task, once the page file is written: an edit, when the rule wants it; the save doesn't wait for it either. */
  afterSave(path: string, pageId: string, document: readonly Block[], title: string, node: string): void {
    const key = keyOf(path, pageId);
    const record = this.record(path, pageId);
    const first = record.firstSave;
    record.firstSave = false;
    record.loaded = null;
    if (this.m_quiet.has(key)) return;
    this.later(async () => {
      // The original taken before this save's write counts as this save's version.
      const rule = captures({
        event: "save",
        firstSave: first,
        newestAt: await record.newestAt,
        now: Date.now(),
        intervalMinutes: this.m_options.intervalMinutes(),
      });
      if (rule.some((capture) => capture.reason === "edit")) await this.take(path, pageId, "edit", document, title, node);
    });
  }

  // The versions of the saves, one after another in the order the saves asked for them: each
  // decision sees the version the one before it took.
  private later(work: () => Promise<void>): void {
    this.m_chain = this.m_chain.then(work).catch((reason: unknown) => reportHistoryUnavailable(errorText(reason)));
  }

  /** Resolves once the versions asked for so far are written (or told as failed). */
  idle(): Promise<void> {
    return this.m_chain;
  }

  /** The versions of an event (a restore, an import into the open page), with the content each one names. */
  async event(
    path: string,
    pageId: string,
    event: Exclude<CaptureEvent, "save">,
    content: readonly Block[],
    title: string,
    node: string,
  ): Promise<void> {
    for (const capture of await this.rule(path, pageId, event)) await this.take(path, pageId, capture.reason, content, title, node);
  }

  /** While a page is restored its saves take no version: the restore takes its own before and after. */
  quiet(path: string, pageId: string, on: boolean): void {
    if (on) this.m_quiet.add(keyOf(path, pageId));
    else this.m_quiet.delete(keyOf(path, pageId));
  }
}
