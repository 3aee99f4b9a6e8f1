// A dialog drawn alone in a test, with the shell's dialogs around it: what it
// opens through the context (a confirmation) is drawn over it as in the window.

import type { ReactNode } from "react";
import { DEFAULT_SETTINGS } from "../../foundations/settings";
import { DialogHost, DialogsContext, ShellDialogs } from "../ShellDialogs";

export function WithDialogs({ children, dialogs = new ShellDialogs() }: { children: ReactNode; dialogs?: ShellDialogs }) {
  return (
    <DialogsContext.Provider value={dialogs}>
      {children}
      <DialogHost dialogs={dialogs} settings={DEFAULT_SETTINGS} onSettingsChange={() => {}} workspacePath={null} onCloudRestored={() => {}} />
    </DialogsContext.Provider>
  );
}
