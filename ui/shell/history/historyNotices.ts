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

let sink: HistoryNoticeSink | null = null;
const told = new Set<string | null>();

/** The shell connects its error bar here; the returned call disconnects it. */
export function connectHistoryNotices(next: HistoryNoticeSink): () => void {
  sink = next;
  told.clear();
  return () => {
    if (sink === next) sink = null;
  };
}

function reasonText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

export function reportHistoryUnavailable(reason: unknown): void {
  if (!sink) return;
  const workspace = sink.workspace();
  if (told.has(workspace)) return;
  told.add(workspace);
  sink.show(translate("history.unavailable", { reason: reasonText(reason) }));
}

/** A damaged history file the host moved aside: said once, when the check reports it. */
export function reportHistoryRepaired(reason: string): void {
  sink?.show(translate("history.repaired", { reason }));
}
