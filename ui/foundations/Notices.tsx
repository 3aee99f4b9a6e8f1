import { useSyncExternalStore, type FocusEvent } from "react";
import { useTranslation } from "./LanguageContext";
import "./notices.css";

// Short notices at the bottom of the window: what a long action did, with one
// button to follow it up (show the file, undo), or the progress of work still
// running with a way to stop it. Callable from code outside components.

export interface NoticeAction {
  label: string;
  run: () => void;
}

/** `total` null: the amount of work is not known yet. */
export interface NoticeProgress {
  done: number;
  total: number | null;
}

export interface NoticeInput {
  message: string;
  action?: NoticeAction;
  progress?: NoticeProgress;
  /** Offers a Cancel button while set. */
  onCancel?: () => void;
  tone?: "info" | "error";
  /**
   * Milliseconds before the notice goes by itself; 0 keeps it until it is
   * dismissed. Work in progress stays by default, everything else goes after
   * NOTICE_TIMEOUT_MS.
   */
  timeout?: number;
}

export interface Notice extends NoticeInput {
  id: number;
}

export interface NoticeHandle {
  readonly id: number;
  update(patch: Partial<NoticeInput>): void;
  dismiss(): void;
}

/** Long enough to read a path and reach its button. */
export const NOTICE_TIMEOUT_MS = 8000;
/** Older notices give way beyond this many. */
const MAX_SHOWN = 3;

let notices: readonly Notice[] = [];
let nextId = 1;
const listeners = new Set<() => void>();
const timers = new Map<number, ReturnType<typeof setTimeout>>();
// Notices the pointer or the keyboard is on: their time does not run out.
const held = new Set<number>();

function publish(next: readonly Notice[]): void {
  notices = next;
  for (const listener of listeners) listener();
}

function stopTimer(id: number): void {
  const timer = timers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  timers.delete(id);
}

function startTimer(notice: Notice): void {
  stopTimer(notice.id);
  const timeout = notice.timeout ?? (notice.progress || notice.onCancel ? 0 : NOTICE_TIMEOUT_MS);
  if (timeout <= 0 || held.has(notice.id)) return;
  timers.set(
    notice.id,
    setTimeout(() => dismissNotice(notice.id), timeout),
  );
}

export function showNotice(input: NoticeInput): NoticeHandle {
  const notice: Notice = { ...input, id: nextId++ };
  const kept = notices.slice(-(MAX_SHOWN - 1));
  for (const old of notices) if (!kept.includes(old)) forget(old.id);
  publish([...kept, notice]);
  startTimer(notice);
  return {
    id: notice.id,
    update: (patch) => updateNotice(notice.id, patch),
    dismiss: () => dismissNotice(notice.id),
  };
}

export function updateNotice(id: number, patch: Partial<NoticeInput>): void {
  const current = notices.find((notice) => notice.id === id);
  if (!current) return;
  const next = { ...current, ...patch };
  publish(notices.map((notice) => (notice.id === id ? next : notice)));
  // A notice whose work ended starts to count down like any other.
  if ("progress" in patch || "onCancel" in patch || "timeout" in patch) startTimer(next);
}

function forget(id: number): void {
  stopTimer(id);
  held.delete(id);
}

export function dismissNotice(id: number): void {
  forget(id);
  if (notices.some((notice) => notice.id === id)) publish(notices.filter((notice) => notice.id !== id));
}

/** Keeps a notice while the user is on it; released, its full time starts again. */
export function holdNotice(id: number, hold: boolean): void {
  const notice = notices.find((candidate) => candidate.id === id);
  if (!notice) return;
  if (hold) {
    held.add(id);
    stopTimer(id);
  } else {
    held.delete(id);
    startTimer(notice);
  }
}

export function currentNotices(): readonly Notice[] {
  return notices;
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function NoticeCard({ notice }: { notice: Notice }) {
  const { t } = useTranslation();
  const { id, progress } = notice;
  // The notice goes first, so that what the button starts (an Undo, another
  // notice) finds it gone.
  const followUp = (label: string, testId: string, run: () => void) => (
    <button
      type="button"
      className="fv-notice-button"
      data-testid={testId}
      onClick={() => {
        dismissNotice(id);
        run();
      }}
    >
      {label}
    </button>
  );
  const leaving = (event: FocusEvent) => {
    if (!(event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget))) holdNotice(id, false);
  };
  return (
    <div
      className={`fv-notice${notice.tone === "error" ? " fv-notice-error" : ""}`}
      data-testid="notice"
      onMouseEnter={() => holdNotice(id, true)}
      onMouseLeave={() => holdNotice(id, false)}
      onFocus={() => holdNotice(id, true)}
      onBlur={leaving}
      onKeyDown={(event) => {
        if (event.key === "Escape") dismissNotice(id);
      }}
    >
      <div className="fv-notice-body">
        <span className="fv-notice-message" data-testid="notice-message">
          {notice.message}
        </span>
        {progress && (
          <progress
            className="fv-notice-progress"
            value={progress.total === null ? undefined : progress.done}
            max={progress.total ?? undefined}
            aria-label={notice.message}
            aria-valuetext={progress.total === null ? undefined : `${progress.done} / ${progress.total}`}
          />
        )}
      </div>
      {notice.action && followUp(notice.action.label, "notice-action", notice.action.run)}
      {notice.onCancel && followUp(t("notice.cancel"), "notice-cancel", notice.onCancel)}
      {!notice.onCancel && (
        <button
          type="button"
          className="fv-notice-close"
          data-testid="notice-dismiss"
          aria-label={t("notice.dismiss")}
          title={t("notice.dismiss")}
          onClick={() => dismissNotice(id)}
        >
          ×
        </button>
      )}
    </div>
  );
}

/**
 * Draws the notices; mount it once. The live region is always there, so that
 * a screen reader already watches it when the first notice arrives.
 */
export function NoticeHost() {
  const { t } = useTranslation();
  const shown = useSyncExternalStore(subscribe, currentNotices, currentNotices);
  return (
    <div className="fv-notices" role="status" aria-live="polite" aria-label={t("notice.region")} data-testid="notices">
      {shown.map((notice) => (
        <NoticeCard key={notice.id} notice={notice} />
      ))}
    </div>
  );
}
