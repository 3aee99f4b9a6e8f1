// The shell's dialogs in one place: any part of the window (a menu, the bin, a
// dialog asking before a step of its own) opens one through the context, and
// the hosts below the shell draw whichever are open: `DialogHost` the dialogs,
// `ShellShortcuts` the quick switcher and the shortcuts sheet, which need the
// tree and the keys it holds. Asking needs no props passed down, and nothing
// that asks imports what draws.

import { createContext, useContext, useSyncExternalStore } from "react";
import type { MarkdownOptionsRequest } from "../editor/markdown/MarkdownOptionsDialog";
import { MarkdownOptionsDialog } from "../editor/markdown/MarkdownOptionsDialog";
import { ConfirmDialog } from "../foundations/ConfirmDialog";
import { focusSnapshot, type FocusSnapshot } from "../foundations/modalLayers";
import { CloudBackupsDialog } from "./cloud/CloudBackupsDialog";
import { ExportWorkspaceDialog, type ExportWorkspaceRequest } from "./history/ExportWorkspaceDialog";
import { MoveToDialog, type MoveToRequest } from "./quickSwitcher/MoveToDialog";
import type { Settings } from "../foundations/settings";
import { SettingsDialog } from "./settings/SettingsDialog";

/** A question before a permanent step; the action runs only on confirming. */
export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel: string;
  /** The label of a checkbox the answer carries, when the question has one. */
  option?: string;
  action: (optionTicked: boolean) => void;
}

/** The shell's own overlays over the page: the quick switcher and the shortcuts sheet. */
export type ShortcutOverlay = { kind: "switcher"; recent: string[] } | { kind: "sheet" };

interface OpenDialogs {
  confirm: ConfirmRequest | null;
  markdownOptions: MarkdownOptionsRequest | null;
  settings: boolean;
  moveTo: MoveToRequest | null;
  cloudBackups: boolean;
  exportWorkspace: ExportWorkspaceRequest | null;
  /** One at a time: opening the other replaces it. */
  overlay: ShortcutOverlay | null;
}

const NONE: OpenDialogs = {
  confirm: null,
  markdownOptions: null,
  settings: false,
  moveTo: null,
  cloudBackups: false,
  exportWorkspace: null,
  overlay: null,
};

/** Which dialogs are open; each kind has its own slot, so one never hides another's pending answer. */
export class ShellDialogs {
  private m_open = NONE;
  private m_overlayOpener: FocusSnapshot | null = null;
  private readonly m_listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  };

  getOpen = (): OpenDialogs => this.m_open;

  confirm = (request: ConfirmRequest): void => this.set({ confirm: request });
  askMarkdownOptions = (request: MarkdownOptionsRequest): void => this.set({ markdownOptions: request });
  openSettings = (): void => this.set({ settings: true });
  askMoveTo = (request: MoveToRequest): void => this.set({ moveTo: request });
  openCloudBackups = (): void => this.set({ cloudBackups: true });
  askExportWorkspace = (request: ExportWorkspaceRequest): void => this.set({ exportWorkspace: request });

  /**
   * Opens an overlay, or closes it with null. Where the focus was when the first one opened is
   * kept for its host, which gives it back when the overlay closes without opening anything:
   * switching from one overlay to the other does not move it.
   */
  showOverlay = (overlay: ShortcutOverlay | null): void => {
    if (overlay !== null && this.m_open.overlay === null) this.m_overlayOpener = focusSnapshot();
    this.set({ overlay });
  };
  openShortcutsSheet = (): void => this.showOverlay({ kind: "sheet" });

  /** Where the focus was before the open overlay (or the last one) opened. */
  overlayOpener = (): FocusSnapshot | null => this.m_overlayOpener;

  private set(patch: Partial<OpenDialogs>): void {
    this.m_open = { ...this.m_open, ...patch };
    for (const listener of this.m_listeners) listener();
  }

  /** For the host: a dialog that answered or was dismissed leaves its slot. */
  close(kind: keyof OpenDialogs): void {
    this.set({ [kind]: NONE[kind] });
  }
}

export const DialogsContext = createContext<ShellDialogs | null>(null);

export function useDialogs(): ShellDialogs {
  const dialogs = useContext(DialogsContext);
  if (!dialogs) throw new Error("useDialogs needs a DialogsContext provider");
  return dialogs;
}

export function DialogHost({
  dialogs,
  settings,
  onSettingsChange,
  workspacePath,
  onCloudRestored,
}: {
  dialogs: ShellDialogs;
  settings: Settings;
  onSettingsChange: (patch: Partial<Settings>) => void;
  workspacePath: string | null;
  /** The folder a cloud backup was restored into, to open. */
  onCloudRestored: (path: string) => void;
}) {
  const open = useSyncExternalStore(dialogs.subscribe, dialogs.getOpen);
  const confirm = open.confirm;
  return (
    <>
      {open.markdownOptions && <MarkdownOptionsDialog request={open.markdownOptions} onDone={() => dialogs.close("markdownOptions")} />}
      {open.exportWorkspace && <ExportWorkspaceDialog request={open.exportWorkspace} onDone={() => dialogs.close("exportWorkspace")} />}
      {open.moveTo && <MoveToDialog request={open.moveTo} onDone={() => dialogs.close("moveTo")} />}
      {open.settings && (
        <SettingsDialog settings={settings} onChange={onSettingsChange} onClose={() => dialogs.close("settings")} workspacePath={workspacePath} />
      )}
      {open.cloudBackups && (
        <CloudBackupsDialog
          workspacePath={workspacePath}
          includeHistory={settings.historyIncludeInBackups === true}
          onIncludeHistoryChange={(historyIncludeInBackups) => onSettingsChange({ historyIncludeInBackups })}
          onRestored={(path) => {
            dialogs.close("cloudBackups");
            onCloudRestored(path);
          }}
          onClose={() => dialogs.close("cloudBackups")}
        />
      )}
      {/* Last, so that a confirmation asked for from another dialog stands over it. */}
      {confirm && (
        <ConfirmDialog
          title={confirm.title}
          message={confirm.message}
          confirmLabel={confirm.confirmLabel}
          danger
          option={confirm.option}
          onConfirm={(optionTicked) => {
            dialogs.close("confirm");
            confirm.action(optionTicked);
          }}
          onCancel={() => dialogs.close("confirm")}
        />
      )}
    </>
  );
}
