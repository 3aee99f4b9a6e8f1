// The sidebar draws what the shell gives it and reports the user's actions
// through callbacks; it stores nothing of its own.

import { useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from "react";
import { ConfirmDialog } from "../foundations/ConfirmDialog";
import { useTranslation } from "../foundations/LanguageContext";
import { zoomFactor } from "../foundations/theme";
import { BinSection } from "./BinSection";
import { ChevronDownIcon, CogIcon, FolderPlusIcon, ImportIcon, PanelCloseIcon, PanelOpenIcon, PlusIcon } from "./icons";
import { binnedPageIds } from "./manifestEdits";
import { lastSegment, type RecentWorkspace } from "./recentWorkspaces";
import { isBlankQuery, type SearchHit } from "./search";
import { SearchBox, SearchResults, TagView } from "./SidebarSearch";
import { TreeView, type TreeViewProps } from "./TreeView";
import type { Manifest, TagCount, TrashEntry } from "./tree";
import { WorkspaceMenu } from "./WorkspaceMenu";

export const SIDEBAR_MIN_WIDTH = 232;
export const SIDEBAR_MAX_WIDTH = 480;

export interface PendingConfirm {
  title: string;
  message: string;
  confirmLabel: string;
  action: () => void;
}

export interface SidebarProps extends Omit<TreeViewProps, "pages"> {
  workspacePath: string | null;
  manifest: Manifest | null;
  boxCollapsed: boolean;
  width: number;
  workspaces: RecentWorkspace[];
  tags: TagCount[];
  activeTag: string | null;
  query: string;
  searchHits: SearchHit[];
  trash: TrashEntry[];
  onToggleBox: () => void;
  onWidthChange: (width: number) => void;
  onSwitchWorkspace: (path: string) => void;
  onForgetWorkspace: (path: string) => void;
  onOpenWorkspace: () => void;
  onRestore: (id: string) => void;
  onDeleteForever: (id: string) => void;
  onEmptyTrash: () => void;
  onSelectTag: (tag: string | null) => void;
  onQueryChange: (query: string) => void;
  onOpenPage: (id: string) => void;
  onOpenSettings: () => void;
  onWorkspaceContextMenu: (x: number, y: number) => void;
  onImportFile: () => void;
  onImportFolder: () => void;
}

/** The new width for a drag of the handle; pointer moves arrive unzoomed, widths are zoomed pixels. */
export function resizedWidth(startWidth: number, startX: number, x: number, zoom: number): number {
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, Math.round(startWidth + (x - startX) / zoom)));
}

export function Sidebar(props: SidebarProps) {
  const { t } = useTranslation();
  const [confirm, setConfirm] = useState<PendingConfirm | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [tagsOpen, setTagsOpen] = useState(true);
  const drag = useRef<{ x: number; width: number; zoom: number } | null>(null);
  const open = props.workspacePath !== null && props.manifest !== null;
  const binned = useMemo(() => binnedPageIds(props.manifest), [props.manifest]);

  // Right-clicks outside the rows open the sidebar's own menu; Shift leaves the web view's.
  const workspaceMenu = (event: ReactMouseEvent) => {
    event.stopPropagation();
    if (event.shiftKey) return;
    event.preventDefault();
    props.onWorkspaceContextMenu(event.clientX, event.clientY);
  };

  if (props.boxCollapsed) {
    return (
      <aside className="fv-sidebar fv-sidebar-strip" data-testid="sidebar" onContextMenu={workspaceMenu}>
        <button type="button" className="fv-icon-button" title={t("sidebar.expandSidebar")} data-testid="sidebar-expand" onClick={props.onToggleBox}>
          <PanelOpenIcon />
        </button>
        <div className="fv-strip-separator" />
        <button type="button" className="fv-icon-button" title={t("sidebar.newPage")} disabled={!open} onClick={() => props.onNewPage(null)}>
          <PlusIcon />
        </button>
        <span className="fv-gap" />
        <button type="button" className="fv-icon-button" title={t("sidebar.settings")} onClick={props.onOpenSettings}>
          <CogIcon />
        </button>
      </aside>
    );
  }

  const startResize = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { x: event.clientX, width: props.width, zoom: zoomFactor() };
  };

  return (
    <aside
      className="fv-sidebar"
      data-testid="sidebar"
      style={{ width: props.width }}
      onContextMenu={workspaceMenu}
    >
      <div className="fv-sidebar-header">
        <button
          type="button"
          className="fv-workspace-button"
          data-testid="workspace-button"
          title={props.workspacePath ?? t("sidebar.openOrSwitchWorkspace")}
          onClick={() => setMenuOpen((value) => !value)}
        >
          <span className="fv-workspace-name">{props.workspacePath ? lastSegment(props.workspacePath) : t("sidebar.noWorkspace")}</span>
          <ChevronDownIcon />
        </button>
        <button type="button" className="fv-icon-button" title={t("sidebar.settings")} onClick={props.onOpenSettings}>
          <CogIcon />
        </button>
        <button type="button" className="fv-icon-button" title={t("sidebar.collapseSidebar")} data-testid="sidebar-collapse" onClick={props.onToggleBox}>
          <PanelCloseIcon />
        </button>
      </div>
      {menuOpen && (
        <WorkspaceMenu
          workspaces={props.workspaces}
          current={props.workspacePath}
          onClose={() => setMenuOpen(false)}
          onSwitch={props.onSwitchWorkspace}
          onForget={props.onForgetWorkspace}
          onOpenFolder={props.onOpenWorkspace}
        />
      )}
      {open && <SearchBox query={props.query} onChange={props.onQueryChange} />}
      {open && (
        <div className="fv-sidebar-body">
          <div className="fv-sidebar-buttons">
            <button type="button" className="fv-button fv-outline fv-small" data-testid="new-page" onClick={() => props.onNewPage(null)}>
              <PlusIcon /> {t("sidebar.page")}
            </button>
            <button type="button" className="fv-button fv-outline fv-small" data-testid="new-folder" onClick={() => props.onNewFolder(null)}>
              <FolderPlusIcon /> {t("sidebar.folder")}
            </button>
            <div className="fv-import-wrap" onMouseLeave={() => setImportOpen(false)}>
              <button type="button" className="fv-button fv-outline fv-small" data-testid="import-menu" onClick={() => setImportOpen((value) => !value)}>
                <ImportIcon /> {t("sidebar.import")}
              </button>
              {importOpen && (
                <div className="fv-popup-menu fv-import-menu" role="menu">
                  <button type="button" role="menuitem" onClick={() => (setImportOpen(false), props.onImportFile())}>
                    {t("sidebar.importFile")}
                  </button>
                  <button type="button" role="menuitem" onClick={() => (setImportOpen(false), props.onImportFolder())}>
                    {t("sidebar.importFolder")}
                  </button>
                </div>
              )}
            </div>
          </div>
          {!isBlankQuery(props.query) ? (
            <SearchResults hits={props.searchHits} binned={binned} onOpen={props.onOpenPage} />
          ) : props.activeTag !== null ? (
            <TagView
              tag={props.activeTag}
              pages={props.manifest!.pages}
              selectedId={props.selectedId}
              onSelect={props.onSelect}
              onClear={() => props.onSelectTag(null)}
            />
          ) : (
            <TreeView {...props} pages={props.manifest!.pages} />
          )}
          {props.tags.length > 0 && (
            <section className="fv-sidebar-section" data-testid="tags-section">
              <button type="button" className="fv-section-head" onClick={() => setTagsOpen((value) => !value)}>
                <span className={`fv-chevron${tagsOpen ? " fv-open" : ""}`}>›</span> {t("sidebar.tags")}
              </button>
              {tagsOpen && (
                <div className="fv-tag-pills">
                  {props.tags.map(({ tag, count }) => (
                    <button
                      type="button"
                      key={tag}
                      className={`fv-tag-pill${props.activeTag === tag ? " fv-active" : ""}`}
                      onClick={() => props.onSelectTag(tag)}
                    >
                      #{tag} <span className="fv-muted">{count}</span>
                    </button>
                  ))}
                </div>
              )}
            </section>
          )}
          {props.trash.length > 0 && (
            <BinSection
              trash={props.trash}
              onRestore={props.onRestore}
              onAsk={setConfirm}
              onDeleteForever={props.onDeleteForever}
              onEmptyTrash={props.onEmptyTrash}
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
          if (start) props.onWidthChange(resizedWidth(start.width, start.x, event.clientX, start.zoom));
        }}
        onPointerUp={() => (drag.current = null)}
        onPointerCancel={() => (drag.current = null)}
      />
      {confirm && (
        <ConfirmDialog
          title={confirm.title}
          message={confirm.message}
          confirmLabel={confirm.confirmLabel}
          danger
          onConfirm={() => {
            setConfirm(null);
            confirm.action();
          }}
          onCancel={() => setConfirm(null)}
        />
      )}
    </aside>
  );
}
