// The one error-bar line for a page history that can't be reached. Whoever
// meets the failure (the check at open, a capture on save, the bin) calls
// `reportHistoryUnavailable`; the line shows once per workspace, so a history
// that stays broken does not drown the errors that matter more.

import { translate } from "../../foundations/translate";

export interface HistoryNoticeSink {
  /** Puts the text in the error bar. */
  show(text: string): void;
  /** The workspace open now; the line is told once for each. */
  workspace(): string | null;
}

function reasonText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

/** The notices of one shell: its error bar, and the workspaces already told. */
export class HistoryNotices {
  private readonly m_told = new Set<string | null>();
  constructor(private readonly sink: HistoryNoticeSink) {}

  unavailable(reason: unknown): void {
    const workspace = this.sink.workspace();
    if (this.m_told.has(workspace)) return;
    this.m_told.add(workspace);
    this.sink.show(translate("history.unavailable", { reason: reasonText(reason) }));
  }

  /** A workspace (re)opened: it says its first failure again, once. */
  opened(workspace: string): void {
    this.m_told.delete(workspace);
  }

  /** A damaged history file the host moved aside and started afresh: said when the check reports it. */
  repaired(reason: string): void {
    this.sink.show(translate("history.repaired", { reason }));
  }
}

let current: HistoryNotices | null = null;

/** The shell connects its error bar here; the newest connection is the one told. */
export function connectHistoryNotices(sink: HistoryNoticeSink): HistoryNotices {
  current = new HistoryNotices(sink);
  return current;
}

/** The shell opened a workspace: its next history failure is told again, once. */
export function historyNoticesOpened(workspace: string): void {
  current?.opened(workspace);
}

export function reportHistoryUnavailable(reason: unknown): void {
  current?.unavailable(reason);
}
