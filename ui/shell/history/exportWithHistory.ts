// The workspace export as the menus start it: first the choice whether the page
// history goes along (remembered for next time), then the archive flow with
// its save-file chooser.

import type { Settings } from "../../foundations/settings";
import type { ExportWorkspaceRequest } from "./ExportWorkspaceDialog";

export interface ExportWithHistoryParts {
  /** Whether a workspace is open: without one nothing is asked. */
  hasWorkspace(): boolean;
  ask(request: ExportWorkspaceRequest): void;
  settings(): Pick<Settings, "historyIncludeInExport">;
  remember(patch: Pick<Settings, "historyIncludeInExport">): void;
  exportWorkspace(options: { includeHistory: boolean }): Promise<void>;
}

export async function exportWithHistoryChoice(parts: ExportWithHistoryParts): Promise<void> {
  if (!parts.hasWorkspace()) return;
  const answer = await new Promise<{ includeHistory: boolean } | null>((resolve) =>
    parts.ask({ includeHistory: parts.settings().historyIncludeInExport === true, resolve }),
  );
  if (answer === null) return;
  if (answer.includeHistory !== (parts.settings().historyIncludeInExport === true)) parts.remember({ historyIncludeInExport: answer.includeHistory });
  await parts.exportWorkspace({ includeHistory: answer.includeHistory });
}
