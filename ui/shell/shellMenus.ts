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
    separator,
    { label: translate("app.menuRename"), action: () => a.startRename(node.id), testId: "menu-rename" },
    { label: translate("app.menuMoveToBin"), action: () => a.moveToBin(node.id), danger: true, testId: "menu-move-to-bin" },
  ];
}
