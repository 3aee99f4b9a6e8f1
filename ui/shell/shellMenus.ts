// The context menus the shell opens: the window's, the sidebar's and a tree row's.

import type { ContextMenuItem } from "../foundations/ContextMenu";
import { translate } from "../foundations/translate";
import { isFolder, type PageNode } from "./tree";

export interface MenuActions {
  hasWorkspace: boolean;
  sidebarCollapsed: boolean;
  openSettings: () => void;
  toggleSidebar: () => void;
  exportWorkspace: () => void;
  importWorkspace: () => void;
  newPage: (parentId: string | null) => void;
  newFolder: (parentId: string | null) => void;
  importFile: () => void;
  importFolder: () => void;
  exportMarkdown: (node: PageNode) => void;
  startRename: (id: string) => void;
  moveToBin: (id: string) => void;
  /** A copy right after the node; with its subpages or without. */
  duplicate: (id: string, subpages: boolean) => void;
  /** Asks where to move the node, then moves it there. */
  moveTo: (node: PageNode) => void;
  /** Opens the page's history beside it. */
  pageHistory?: (node: PageNode) => void;
}

const separator: ContextMenuItem = { label: "", separator: true };

export function windowMenu(a: MenuActions): ContextMenuItem[] {
  return [
    { label: translate("app.menuSettings"), action: a.openSettings, testId: "menu-settings" },
    {
      label: translate(a.sidebarCollapsed ? "app.menuExpandSidebar" : "app.menuCollapseSidebar"),
      action: a.toggleSidebar,
      testId: "menu-toggle-sidebar",
    },
    separator,
    { label: translate("app.menuExportWorkspace"), action: a.exportWorkspace, disabled: !a.hasWorkspace, testId: "menu-export-workspace" },
    { label: translate("app.menuImportWorkspace"), action: a.importWorkspace, testId: "menu-import-workspace" },
  ];
}

export function workspaceMenu(a: MenuActions): ContextMenuItem[] {
  const none = !a.hasWorkspace;
  return [
    { label: translate("app.menuNewPage"), action: () => a.newPage(null), disabled: none, testId: "menu-new-page" },
    { label: translate("app.menuNewFolder"), action: () => a.newFolder(null), disabled: none, testId: "menu-new-folder" },
    separator,
    { label: translate("app.menuImportFile"), action: a.importFile, disabled: none, testId: "menu-import-file" },
    { label: translate("app.menuImportFolder"), action: a.importFolder, disabled: none, testId: "menu-import-folder" },
    separator,
    { label: translate("app.menuExportWorkspace"), action: a.exportWorkspace, disabled: none, testId: "menu-export-workspace" },
    { label: translate("app.menuImportWorkspace"), action: a.importWorkspace, testId: "menu-import-workspace" },
    separator,
    { label: translate("app.menuSettings"), action: a.openSettings, testId: "menu-settings" },
  ];
}

/** A folder's copy always holds what the folder holds; a page's copy can leave its subpages out. */
function duplicateItems(node: PageNode, a: MenuActions): ContextMenuItem[] {
  const items: ContextMenuItem[] = [
    { label: translate("app.menuDuplicate"), action: () => a.duplicate(node.id, isFolder(node)), testId: "menu-duplicate" },
  ];
  if (!isFolder(node) && node.children.length > 0) {
    items.push({
      label: translate("app.menuDuplicateWithSubpages"),
      action: () => a.duplicate(node.id, true),
      testId: "menu-duplicate-subpages",
    });
  }
  return items;
}

/** A tree row's menu; the page header offers the same for the open page. */
export function rowMenu(node: PageNode, a: MenuActions): ContextMenuItem[] {
  return [
    {
      label: translate(isFolder(node) ? "app.menuNewPageInFolder" : "app.menuNewSubpage"),
      action: () => a.newPage(node.id),
      testId: "menu-new-subpage",
    },
    { label: translate("app.menuNewFolderInside"), action: () => a.newFolder(node.id), testId: "menu-new-folder-inside" },
    separator,
    { label: translate("app.menuExportMarkdown"), action: () => a.exportMarkdown(node), testId: "menu-export-markdown" },
    ...(a.pageHistory && !isFolder(node)
      ? [{ label: translate("history.menuItem"), action: () => a.pageHistory?.(node), testId: "menu-page-history" }]
      : []),
    separator,
    ...duplicateItems(node, a),
    { label: translate("app.menuMoveTo"), action: () => a.moveTo(node), testId: "menu-move-to" },
    separator,
    { label: translate("app.menuRename"), action: () => a.startRename(node.id), testId: "menu-rename" },
    { label: translate("app.menuMoveToBin"), action: () => a.moveToBin(node.id), danger: true, testId: "menu-move-to-bin" },
  ];
}
