// The sidebar draws the shell's state and reports the user's actions to the
// shell's controller; it stores nothing of its own. Confirmations and the
// settings go through the shell's dialogs.

import { memo, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from "react";
import { openContextMenu } from "../foundations/ContextMenu";
import { useTranslation } from "../foundations/LanguageContext";
import type { Settings } from "../foundations/settings";
import { zoomFactor } from "../foundations/theme";
import { useHoverHint } from "../foundations/HoverHint";
import { useLayer } from "../foundations/useLayer";
import { BinSection } from "./BinSection";
import { useRecentlyDeleted } from "./history/RecentlyDeleted";
import { ChevronDownIcon, CogIcon, FolderPlusIcon, ImportIcon, PanelCloseIcon, PanelOpenIcon, PlusIcon } from "./icons";
import { binnedPageIds } from "./manifestEdits";
import type { MarkdownActions } from "./markdownActions";
import { lastSegment } from "./recentWorkspaces";
import { isBlankQuery } from "./search";
import type { ShellController, ShellState } from "./ShellController";
import { useDialogs } from "./ShellDialogs";
import { rowMenu, workspaceMenu, type MenuActions } from "./shellMenus";
import { highlightAfterOpening } from "./searchHighlight";
import { SearchBox, SearchResults, TagView } from "./SidebarSearch";
import { TreeView } from "./TreeView";
import type { TagCount } from "./tree";
import { WorkspaceMenu } from "./WorkspaceMenu";

export const SIDEBAR_MIN_WIDTH = 232;
export const SIDEBAR_MAX_WIDTH = 480;

/** What the sidebar asks of the shell: the controller's own methods. */
export type SidebarActions = Pick<
  ShellController,
  | "setQuery"
  | "openPage"
  | "switchWorkspace"
  | "forgetWorkspace"
  | "chooseWorkspace"
  | "select"
  | "toggleExpand"
  | "newPage"
  | "newFolder"
  | "rename"
  | "moveToBin"
  | "move"
  | "restore"
  | "deleteForever"
  | "emptyTrash"
  | "restoreDeleted"
  | "selectTag"
>;

/** The part of the shell's state the sidebar draws: loading a page's content leaves it alone. */
export type SidebarState = Pick<
  ShellState,
  "path" | "manifest" | "recent" | "selectedId" | "collapsed" | "autoRenameId" | "activeTag" | "query" | "searchHits" | "searching"
>;

export interface SidebarProps {
  state: SidebarState;
  actions: SidebarActions;
  settings: Pick<Settings, "sidebarCollapsed" | "sidebarWidth">;
  onSettingsChange: (patch: Partial<Settings>) => void;
  tags: TagCount[];
  /** The actions behind the row and workspace context menus. */
  menus: MenuActions;
  /** Files dropped on the tree. */
  imports: Pick<MarkdownActions, "importMarkdown" | "importDocx" | "importPdf">;
}

/** The new width for a drag of the handle; pointer moves arrive unzoomed, widths are zoomed pixels. */
export function resizedWidth(startWidth: number, startX: number, x: number, zoom: number): number {
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, Math.round(startWidth + (x - startX) / zoom)));
}

export const Sidebar = memo(function Sidebar({ state, actions, settings, onSettingsChange, tags, menus, imports }: SidebarProps) {
  const { t } = useTranslation();
  const dialogs = useDialogs();
  const [menuOpen, setMenuOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const importWrap = useRef<HTMLDivElement>(null);
  useLayer(importWrap, () => setImportOpen(false), importOpen);
  const [tagsOpen, setTagsOpen] = useState(true);
  const drag = useRef<{ x: number; width: number; zoom: number } | null>(null);
  const { path: workspacePath, manifest, selectedId, activeTag, query } = state;
  const open = workspacePath !== null && manifest !== null;
  const binned = useMemo(() => binnedPageIds(manifest), [manifest]);
  const trash = manifest?.trash ?? [];
  const recentlyDeleted = useRecentlyDeleted(workspacePath, manifest);
  const [binOpen, setBinOpen] = useState(false);
  const workspaceHint = useHoverHint(workspacePath ?? t("sidebar.openOrSwitchWorkspace"));

  // Right-clicks outside the rows open the sidebar's own menu; Shift leaves the web view's.
  const onWorkspaceMenu = (event: ReactMouseEvent) => {
    event.stopPropagation();
    if (event.shiftKey) return;
    event.preventDefault();
    openContextMenu({ x: event.clientX, y: event.clientY }, workspaceMenu(menus));
  };

  if (settings.sidebarCollapsed) {
    return (
      <aside className="fv-sidebar fv-sidebar-strip" data-testid="sidebar" onContextMenu={onWorkspaceMenu}>
        <button
          type="button"
          className="fv-icon-button"
          title={t("sidebar.expandSidebar")}
          data-testid="sidebar-expand"
          onClick={menus.toggleSidebar}
        >
          <PanelOpenIcon />
        </button>
        <div className="fv-strip-separator" />
        <button type="button" className="fv-icon-button" title={t("sidebar.newPage")} disabled={!open} onClick={() => actions.newPage(null)}>
          <PlusIcon />
        </button>
        <span className="fv-gap" />
        <button type="button" className="fv-icon-button" title={t("sidebar.settings")} onClick={dialogs.openSettings}>
          <CogIcon />
        </button>
      </aside>
    );
  }

  const startResize = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { x: event.clientX, width: settings.sidebarWidth, zoom: zoomFactor() };
  };

  return (
    <aside className="fv-sidebar" data-testid="sidebar" style={{ width: settings.sidebarWidth }} onContextMenu={onWorkspaceMenu}>
      <div className="fv-sidebar-header">
        <button
          type="button"
          className="fv-workspace-button"
          data-testid="workspace-button"
          {...workspaceHint.anchor}
          onClick={() => setMenuOpen((value) => !value)}
        >
          <span className="fv-workspace-name">{workspacePath ? lastSegment(workspacePath) : t("sidebar.noWorkspace")}</span>
          <ChevronDownIcon />
        </button>
        {workspaceHint.hint}
        <button type="button" className="fv-icon-button" title={t("sidebar.settings")} onClick={dialogs.openSettings}>
          <CogIcon />
        </button>
        <button
          type="button"
          className="fv-icon-button"
          title={t("sidebar.collapseSidebar")}
          data-testid="sidebar-collapse"
          onClick={menus.toggleSidebar}
        >
          <PanelCloseIcon />
        </button>
      </div>
      {menuOpen && (
        <WorkspaceMenu
          workspaces={state.recent}
          current={workspacePath}
          onClose={() => setMenuOpen(false)}
          onSwitch={actions.switchWorkspace}
          onForget={actions.forgetWorkspace}
          onOpenFolder={actions.chooseWorkspace}
        />
      )}
      {open && <SearchBox query={query} onChange={actions.setQuery} />}
      {open && (
        <div className="fv-sidebar-body">
          <div className="fv-sidebar-buttons">
            <button type="button" className="fv-button fv-outline fv-small" data-testid="new-page" onClick={() => actions.newPage(null)}>
              <PlusIcon /> {t("sidebar.page")}
            </button>
            <button type="button" className="fv-button fv-outline fv-small" data-testid="new-folder" onClick={() => actions.newFolder(null)}>
              <FolderPlusIcon /> {t("sidebar.folder")}
            </button>
            <div className="fv-import-wrap" ref={importWrap} onMouseLeave={() => setImportOpen(false)}>
              <button
                type="button"
                className="fv-button fv-outline fv-small"
                data-testid="import-menu"
                onClick={() => setImportOpen((value) => !value)}
              >
                <ImportIcon /> {t("sidebar.import")}
              </button>
              {importOpen && (
                <div className="fv-popup-menu fv-import-menu" role="menu">
                  <button type="button" role="menuitem" onClick={() => (setImportOpen(false), menus.importFile())}>
                    {t("sidebar.importFile")}
                  </button>
                  <button type="button" role="menuitem" onClick={() => (setImportOpen(false), menus.importFolder())}>
                    {t("sidebar.importFolder")}
                  </button>
                </div>
              )}
            </div>
          </div>
          {!isBlankQuery(query) ? (
            <SearchResults
              hits={state.searchHits}
              searching={state.searching}
              binned={binned}
              onOpen={(id) => {
                highlightAfterOpening(state.query);
                void actions.openPage(id);
              }}
            />
          ) : activeTag !== null ? (
            <TagView
              tag={activeTag}
              pages={manifest!.pages}
              selectedId={selectedId}
              onSelect={actions.select}
              onClear={() => actions.selectTag(null)}
            />
          ) : (
            <TreeView
              workspacePath={workspacePath}
              pages={manifest!.pages}
              selectedId={selectedId}
              collapsed={state.collapsed}
              autoRenameId={state.autoRenameId}
              onSelect={actions.select}
              onToggleExpand={actions.toggleExpand}
              onNewPage={actions.newPage}
              onNewFolder={actions.newFolder}
              onRename={actions.rename}
              onDelete={actions.moveToBin}
              onMove={actions.move}
              onContextMenu={(node, x, y) => openContextMenu({ x, y }, rowMenu(node, menus))}
              onImportMarkdown={imports.importMarkdown}
              onImportDocx={imports.importDocx}
              onImportPdf={imports.importPdf}
            />
          )}
          {tags.length > 0 && (
            <section className="fv-sidebar-section" data-testid="tags-section">
              <button type="button" className="fv-section-head" onClick={() => setTagsOpen((value) => !value)}>
                <span className={`fv-chevron${tagsOpen ? " fv-open" : ""}`}>›</span> {t("sidebar.tags")}
              </button>
              {tagsOpen && (
                <div className="fv-tag-pills">
                  {tags.map(({ tag, count }) => (
                    <button
                      type="button"
                      key={tag}
                      className={`fv-tag-pill${activeTag === tag ? " fv-active" : ""}`}
                      onClick={() => actions.selectTag(tag)}
                    >
                      #{tag} <span className="fv-muted">{count}</span>
                    </button>
                  ))}
                </div>
              )}
            </section>
          )}
          {recentlyDeleted.visible && (
            <BinSection
              open={binOpen}
              onToggle={() => setBinOpen((value) => !value)}
              trash={trash}
              onRestore={actions.restore}
              onDeleteForever={actions.deleteForever}
              onEmptyTrash={actions.emptyTrash}
              recentlyDeleted={recentlyDeleted.pages}
              onRestoreDeleted={(page) => void actions.restoreDeleted(page).then(recentlyDeleted.refresh)}
            />
          )}
        </div>
      )}
      <div
        className="fv-resize-handle"
        data-testid="resize-handle"
        title={t("sidebar.dragToResize")}
        onPointerDown={startResize}
        onPointerMove={(event) => {
          const start = drag.current;
          if (start) onSettingsChange({ sidebarWidth: resizedWidth(start.width, start.x, event.clientX, start.zoom) });
        }}
        onPointerUp={() => (drag.current = null)}
        onPointerCancel={() => (drag.current = null)}
      />
    </aside>
  );
});
