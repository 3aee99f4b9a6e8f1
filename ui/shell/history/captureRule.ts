// When a page's history takes a version, and of which content: a pure rule, so the
// shell's save path only carries out what it answers.

export type HistoryReason = "edit" | "before-edit" | "before-restore" | "restored" | "import";

/** Which of the page's contents a version holds. */
export type CapturedContent =
  /** The page as it was read when it was opened. */
  | "loaded"
  /** The document the save writes. */
  | "saved"
  /** What the page holds now, before the event changes it. */
  | "current"
  /** The version's content, once it is back in the page. */
  | "restored";

export interface Capture {
  reason: HistoryReason;
  content: CapturedContent;
}

export type CaptureEvent = "save" | "before-restore" | "after-restore" | "import";

export interface CaptureInput {
  event: CaptureEvent;
  /** No save of this page since it was opened. */
  firstSave: boolean;
  /** When the page's newest version was taken (ms since the epoch), or null without one. */
  newestAt: number | null;
  now: number;
  /** The `historyIntervalMinutes` setting; anything but 5, 10 or 30 reads as 10. */
  intervalMinutes: number;
}

export const HISTORY_INTERVALS = [5, 10, 30] as const;
export const DEFAULT_HISTORY_INTERVAL = 10;

const MINUTE = 60_000;
/** A page untouched this long gets its original kept again before it is edited. */
export const STALE_AFTER_MS = 24 * 60 * MINUTE;

export function intervalMs(minutes: number): number {
  return ((HISTORY_INTERVALS as readonly number[]).includes(minutes) ? minutes : DEFAULT_HISTORY_INTERVAL) * MINUTE;
}

/**
 * The versions to take, in order. On a save the original goes first when the page has no
 * version yet (imported pages too) or none from the last day: then the first edit can never
 * overwrite the only copy of it. A version taken in this save counts as the newest for the
 * edit rule, so one save takes one version.
 */
export function captures(input: CaptureInput): Capture[] {
  switch (input.event) {
    case "before-restore":
      return [{ reason: "before-restore", content: "current" }];
    case "after-restore":
      return [{ reason: "restored", content: "restored" }];
    case "import":
      return [{ reason: "import", content: "current" }];
    case "save": {
      const { firstSave, newestAt, now } = input;
      // A newest version from well in the future means the clock was set back: it would hold
      // off every version until the clock caught up, so it counts as old instead.
      const age = newestAt === null || newestAt - now > MINUTE ? Infinity : Math.max(0, now - newestAt);
      if (firstSave && age > STALE_AFTER_MS) return [{ reason: "before-edit", content: "loaded" }];
      if (age > intervalMs(input.intervalMinutes)) return [{ reason: "edit", content: "saved" }];
      return [];
    }
  }
}
