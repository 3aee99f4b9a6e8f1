// The shell's keyboard shortcuts, the quick switcher and the shortcuts sheet
// they open, and the window title. Listens on the window after everything
// inside has had the key: a key the editor (or a menu of its) takes is
// marked handled and left alone here, so the editor's own shortcuts always win
// inside it, and the shell only takes what nobody else wanted.

import { useEffect, useEffectEvent, useSyncExternalStore } from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "../../foundations/LanguageContext";
import { openDialogCount } from "../../foundations/modalLayers";
import type { Settings } from "../../foundations/settings";
import { QuickSwitcher } from "../quickSwitcher/QuickSwitcher";
import { readRecentPages, recordRecentPage } from "../quickSwitcher/recentPages";
import { lastSegment } from "../recentWorkspaces";
import type { ShellController, ShellState } from "../ShellController";
import type { ShellDialogs } from "../ShellDialogs";
import { zoomStep } from "../Topbar";
import { findNode } from "../tree";
import { shortcutFor, type ShortcutAction } from "./shortcutKeys";
import { ShortcutsSheet } from "./ShortcutsSheet";
import { windowTitle } from "./windowTitle";

export interface ShellShortcutsProps {
  state: ShellState;
  controller: ShellController;
  /** Where its overlays open and close, like every other dialog of the shell. */
  dialogs: ShellDialogs;
  settings: Settings;
  onSettingsChange: (patch: Partial<Settings>) => void;
}

function restoreRanges(ranges: Range[]): void {
  const selection = window.getSelection();
  if (!selection || ranges.length === 0) return;
  selection.removeAllRanges();
  for (const range of ranges) selection.addRange(range);
}

export function ShellShortcuts({ state, controller, dialogs, settings, onSettingsChange }: ShellShortcutsProps) {
  const { t } = useTranslation();
  const { overlay } = useSyncExternalStore(dialogs.subscribe, dialogs.getOpen);
  const setOverlay = dialogs.showOverlay;
  // Dialogs of their own (confirmations, settings, Move to) keep the keyboard while open;
  // the overlay drawn here is one of the open dialogs when there is one.
  const otherDialogOpen = () => openDialogCount() > (overlay === null ? 0 : 1);
  const { path, selectedId, manifest } = state;

  useEffect(() => {
    if (path !== null && selectedId !== null) recordRecentPage(path, selectedId);
  }, [path, selectedId]);

  const node = selectedId !== null && manifest !== null ? findNode(manifest.pages, selectedId) : undefined;
  const title = windowTitle(node ? node.title || t("sidebar.untitled") : null, path === null ? null : lastSegment(path));
  useEffect(() => {
    document.title = title;
  }, [title]);

  // Focus and caret go back where they were when an overlay closes without opening anything:
  // focusing the editor alone would put its caret at the start of the page.
  const close = () => {
    // The overlay goes first: while it is open it keeps the focus inside.
    flushSync(() => setOverlay(null));
    const returnTo = dialogs.overlayOpener();
    const element = returnTo?.element;
    if (!(element instanceof HTMLElement) || !element.isConnected) return;
    element.focus({ preventScroll: true });
    if (element.isContentEditable) restoreRanges(returnTo!.ranges);
  };

  const act = (action: ShortcutAction) => {
    switch (action) {
      case "quickSwitcher":
        if (overlay?.kind === "switcher") close();
        else if (path !== null) setOverlay({ kind: "switcher", recent: readRecentPages(path) });
        return;
      case "showShortcuts":
        if (overlay?.kind === "sheet") close();
        else setOverlay({ kind: "sheet" });
        return;
      case "zoomIn":
      case "zoomOut":
        onSettingsChange({ zoom: zoomStep(settings.zoom, action === "zoomIn" ? 1 : -1) });
        return;
      case "zoomReset":
        onSettingsChange({ zoom: 100 });
        return;
      case "toggleSidebar":
        onSettingsChange({ sidebarCollapsed: !settings.sidebarCollapsed });
        return;
      case "searchPages": {
        setOverlay(null);
        // The box is drawn only in the open sidebar: open it now, then take the focus.
        if (settings.sidebarCollapsed) flushSync(() => onSettingsChange({ sidebarCollapsed: false }));
        const field = document.querySelector<HTMLInputElement>(".fv-search-field");
        field?.focus();
        field?.select();
        return;
      }
      case "newPage":
        if (path === null) return;
        setOverlay(null);
        void (selectedId !== null ? controller.newPageBeside(selectedId) : controller.newPage(null));
        return;
      case "quit":
        // The host routes a page's close through the same save flush as the window's close button.
        window.close();
        return;
    }
  };

  const onKey = useEffectEvent((event: KeyboardEvent) => {
    if (event.defaultPrevented || event.isComposing) return;
    const action = shortcutFor(event);
    if (action === null) return;
    // Zooming changes nothing a dialog holds, and the settings dialog shows the zoom it sets.
    const zooms = action === "zoomIn" || action === "zoomOut" || action === "zoomReset";
    if (!zooms && otherDialogOpen()) return;
    event.preventDefault();
    const repeatable = action === "zoomIn" || action === "zoomOut";
    if (event.repeat && !repeatable) return;
    act(action);
  });
  useEffect(() => {
    const listener = (event: KeyboardEvent) => onKey(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

  if (overlay?.kind === "sheet") return <ShortcutsSheet onClose={close} />;
  if (overlay?.kind === "switcher" && manifest !== null) {
    const openChosen = (id: string) => {
      setOverlay(null);
      void controller.openPage(id);
    };
    return <QuickSwitcher pages={manifest.pages} recent={overlay.recent} onOpen={openChosen} onClose={close} />;
  }
  return null;
}
