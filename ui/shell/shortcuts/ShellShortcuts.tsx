// The shell's keyboard shortcuts, the quick switcher and the shortcuts sheet
// they open, and the window title. Listens on the window after everything
// inside has had the key: a key the editor (or a menu of its) takes is
// marked handled and left alone here, so the editor's own shortcuts always win
// inside it, and the shell only takes what nobody else wanted.

import { useEffect, useEffectEvent, useState } from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "../../foundations/LanguageContext";
import type { Settings } from "../../foundations/settings";
import { QuickSwitcher } from "../quickSwitcher/QuickSwitcher";
import { readRecentPages, recordRecentPage } from "../quickSwitcher/recentPages";
import { lastSegment } from "../recentWorkspaces";
import type { ShellController, ShellState } from "../ShellController";
import { zoomStep } from "../Topbar";
import { findNode } from "../tree";
import { sheetOpeners } from "./openShortcutsSheet";
import { shortcutFor, type ShortcutAction } from "./shortcutKeys";
import { ShortcutsSheet } from "./ShortcutsSheet";
import { windowTitle } from "./windowTitle";

export interface ShellShortcutsProps {
  state: ShellState;
  controller: ShellController;
  settings: Settings;
  onSettingsChange: (patch: Partial<Settings>) => void;
}

type Overlay = { kind: "switcher"; recent: string[] } | { kind: "sheet" } | null;

// Dialogs of their own (confirmations, settings) keep the keyboard while open.
function otherDialogOpen(): boolean {
  return document.querySelector('[aria-modal="true"]:not([data-fv-shortcut-overlay])') !== null;
}

function selectedRanges(): Range[] {
  const selection = window.getSelection();
  if (!selection) return [];
  return Array.from({ length: selection.rangeCount }, (_, index) => selection.getRangeAt(index).cloneRange());
}

function restoreRanges(ranges: Range[]): void {
  const selection = window.getSelection();
  if (!selection || ranges.length === 0) return;
  selection.removeAllRanges();
  for (const range of ranges) selection.addRange(range);
}

export function ShellShortcuts({ state, controller, settings, onSettingsChange }: ShellShortcutsProps) {
  const { t } = useTranslation();
  const [overlay, setOverlay] = useState<Overlay>(null);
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
  const [returnTo, setReturnTo] = useState<{ element: Element | null; ranges: Range[] } | null>(null);
  const open = (next: Overlay) => {
    if (overlay === null) setReturnTo({ element: document.activeElement, ranges: selectedRanges() });
    setOverlay(next);
  };
  const close = () => {
    // The overlay goes first: while it is open it keeps the focus inside.
    flushSync(() => setOverlay(null));
    const element = returnTo?.element;
    if (!(element instanceof HTMLElement) || !element.isConnected) return;
    element.focus({ preventScroll: true });
    if (element.isContentEditable) restoreRanges(returnTo!.ranges);
  };

  const act = (action: ShortcutAction) => {
    switch (action) {
      case "quickSwitcher":
        if (overlay?.kind === "switcher") close();
        else if (path !== null) open({ kind: "switcher", recent: readRecentPages(path) });
        return;
      case "showShortcuts":
        if (overlay?.kind === "sheet") close();
        else open({ kind: "sheet" });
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

  const openSheet = useEffectEvent(() => open({ kind: "sheet" }));
  const onKey = useEffectEvent((event: KeyboardEvent) => {
    if (event.defaultPrevented || event.isComposing) return;
    const action = shortcutFor(event);
    if (action === null || otherDialogOpen()) return;
    event.preventDefault();
    const repeatable = action === "zoomIn" || action === "zoomOut";
    if (event.repeat && !repeatable) return;
    act(action);
  });
  useEffect(() => {
    const listener = (event: KeyboardEvent) => onKey(event);
    window.addEventListener("keydown", listener);
    const opener = () => openSheet();
    sheetOpeners.add(opener);
    return () => {
      window.removeEventListener("keydown", listener);
      sheetOpeners.delete(opener);
    };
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
