// The shell's dialogs in one place: any part of the window asks for a
// confirmation, the settings or the Markdown options through the context, and
// the host below the shell draws whichever are open. Asking needs no props
// passed down, and nothing that asks imports what draws.

import { createContext, useContext, useSyncExternalStore } from "react";
import type { MarkdownOptionsRequest } from "../editor/markdown/MarkdownOptionsDialog";
import { MarkdownOptionsDialog } from "../editor/markdown/MarkdownOptionsDialog";
import { ConfirmDialog } from "../foundations/ConfirmDialog";
import { MoveToDialog, type MoveToRequest } from "./quickSwitcher/MoveToDialog";
import type { Settings } from "../foundations/settings";
import { SettingsDialog } from "./settings/SettingsDialog";

/** A question before a permanent step; the action runs only on confirming. */
export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel: string;
  action: () => void;
}

interface OpenDialogs {
  confirm: ConfirmRequest | null;
  markdownOptions: MarkdownOptionsRequest | null;
  settings: boolean;
  moveTo: MoveToRequest | null;
}

const NONE: OpenDialogs = { confirm: null, markdownOptions: null, settings: false, moveTo: null };

/** Which dialogs are open; each kind has its own slot, so one never hides another's pending answer. */
export class ShellDialogs {
  private m_open = NONE;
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
}: {
  dialogs: ShellDialogs;
  settings: Settings;
  onSettingsChange: (patch: Partial<Settings>) => void;
}) {
  const open = useSyncExternalStore(dialogs.subscribe, dialogs.getOpen);
  const confirm = open.confirm;
  return (
    <>
      {open.markdownOptions && (
        <MarkdownOptionsDialog request={open.markdownOptions} onDone={() => dialogs.close("markdownOptions")} />
      )}
      {open.moveTo && <MoveToDialog request={open.moveTo} onDone={() => dialogs.close("moveTo")} />}
      {open.settings && <SettingsDialog settings={settings} onChange={onSettingsChange} onClose={() => dialogs.close("settings")} />}
      {confirm && (
        <ConfirmDialog
          title={confirm.title}
          message={confirm.message}
          confirmLabel={confirm.confirmLabel}
          danger
          onConfirm={() => {
            dialogs.close("confirm");
            confirm.action();
          }}
          onCancel={() => dialogs.close("confirm")}
        />
      )}
    </>
  );
}
