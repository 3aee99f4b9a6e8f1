import { memo, useEffect, useRef, useState } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import { ZOOM_MAX, ZOOM_MIN, type Settings } from "../foundations/settings";
import type { EffectiveTheme } from "../foundations/theme";
import { pluralKey } from "../foundations/translate";
import { useLayer } from "../foundations/useLayer";
import { MinusIcon, MoonIcon, PlusIcon, SunIcon } from "./icons";
import { lastSegment } from "./recentWorkspaces";
import { useDialogs } from "./ShellDialogs";

export interface TopbarProps {
  settings: Settings;
  theme: EffectiveTheme;
  version: string | null;
  workspacePath: string | null;
  pageCount: number;
  busy: boolean;
  onChange: (patch: Partial<Settings>) => void;
  onOpenWorkspace: () => void;
  onImportWorkspace: () => void;
  onExportWorkspace: () => void;
  onCloudBackups: () => void;
  onImportFile: () => void;
  onOpenSettings: () => void;
}

type MenuName = "file" | "view";

export function zoomStep(zoom: number, direction: 1 | -1): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom + 10 * direction));
}

export const Topbar = memo(function Topbar(props: TopbarProps) {
  const { t } = useTranslation();
  const { openShortcutsSheet } = useDialogs();
  const [menu, setMenu] = useState<MenuName | null>(null);
  const { settings, onChange } = props;
  const hasWorkspace = props.workspacePath !== null;

  const menus = useRef<HTMLDivElement>(null);
  // Escape closes the menu before anything else sees the key, so the next click is not taken by
  // a menu still open; no other key reaches the page while it is open.
  useLayer(menus, () => setMenu(null), menu !== null);

  useEffect(() => {
    if (menu === null) return;
    const outside = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest(".fv-topbar-menus")) return;
      setMenu(null);
    };
    document.addEventListener("mousedown", outside, true);
    return () => document.removeEventListener("mousedown", outside, true);
  }, [menu]);

  // Choosing an entry closes the menu first, then acts.
  const choose = (action: () => void) => () => {
    setMenu(null);
    action();
  };

  const menuButton = (name: MenuName, label: string) => (
    <button
      type="button"
      className={`fv-topbar-menu-button${menu === name ? " fv-active" : ""}`}
      data-testid={`topbar-${name}`}
      onClick={() => setMenu(menu === name ? null : name)}
      onMouseEnter={() => menu !== null && menu !== name && setMenu(name)}
    >
      {label}
    </button>
  );

  const item = (label: string, action: () => void, testId: string, disabled = false) => (
    <button key={testId} type="button" role="menuitem" className="fv-menu-item" data-testid={testId} disabled={disabled} onClick={choose(action)}>
      {label}
    </button>
  );
  const separator = <div className="fv-menu-separator" role="separator" />;

  return (
    <header className="fv-topbar" data-testid="topbar">
      <img className="fv-logo" src={LOGO} width={24} height={24} alt={t("topbar.appName")} title={t("topbar.appName")} />
      <div className="fv-topbar-menus" ref={menus}>
        {menuButton("file", t("topbar.file"))}
        {menuButton("view", t("topbar.view"))}
        {menu === "file" && (
          <div className="fv-context-menu fv-topbar-menu" role="menu" data-testid="file-menu">
            {item(t("topbar.openWorkspaceFolder"), props.onOpenWorkspace, "file-open-workspace")}
            {item(t("topbar.importWorkspace"), props.onImportWorkspace, "file-import-workspace")}
            {item(t("topbar.exportWorkspace"), props.onExportWorkspace, "file-export-workspace", !hasWorkspace)}
            {separator}
            {item(t("topbar.cloudBackups"), props.onCloudBackups, "file-cloud-backups")}
            {separator}
            {item(t("topbar.importFile"), props.onImportFile, "file-import-file", !hasWorkspace)}
            {separator}
            {item(t("topbar.settings"), props.onOpenSettings, "file-settings")}
          </div>
        )}
        {menu === "view" && (
          <div className="fv-context-menu fv-topbar-menu fv-view-menu" role="menu" data-testid="view-menu">
            {settings.sidebarCollapsed
              ? item(t("topbar.expandSidebar"), () => onChange({ sidebarCollapsed: false }), "view-sidebar")
              : item(t("topbar.collapseSidebar"), () => onChange({ sidebarCollapsed: true }), "view-sidebar")}
            {separator}
            <div className="fv-zoom-row">
              <span>{t("topbar.zoom")}</span>
              <span className="fv-gap" />
              <button type="button" className="fv-icon-button" data-testid="zoom-out" onClick={() => onChange({ zoom: zoomStep(settings.zoom, -1) })}>
                <MinusIcon />
              </button>
              <span className="fv-zoom-value" data-testid="zoom-value">
                {settings.zoom}%
              </span>
              <button type="button" className="fv-icon-button" data-testid="zoom-in" onClick={() => onChange({ zoom: zoomStep(settings.zoom, 1) })}>
                <PlusIcon />
              </button>
            </div>
            {separator}
            {(["auto", "light", "dark"] as const).map((theme) =>
              item(
                `${t(theme === "auto" ? "topbar.themeAuto" : theme === "light" ? "topbar.themeLight" : "topbar.themeDark")}${settings.theme === theme ? " ✓" : ""}`,
                () => onChange({ theme }),
                `view-theme-${theme}`,
              ),
            )}
            {separator}
            {item(t("shortcuts.title"), openShortcutsSheet, "view-shortcuts")}
          </div>
        )}
      </div>
      <span className="fv-gap fv-drag-region" />
      {props.busy && <span className="fv-busy" data-testid="busy-indicator" role="status" aria-label={t("common.loading")} />}
      <button
        type="button"
        className="fv-icon-button fv-theme-toggle"
        aria-label={t("topbar.toggleTheme")}
        title={t("topbar.lightDark")}
        data-testid="theme-toggle"
        onClick={() => onChange({ theme: props.theme === "dark" ? "light" : "dark" })}
      >
        {props.theme === "dark" ? <MoonIcon /> : <SunIcon />}
      </button>
      {props.version !== null && (
        <span className="fv-version-card" data-testid="version-card">
          <b>v{props.version}</b>
          {" · "}
          <span data-testid="workspace-name">{props.workspacePath ? lastSegment(props.workspacePath) : t("topbar.noWorkspace")}</span>
          {hasWorkspace && (
            <>
              {" · "}
              <span data-testid="page-count">{props.pageCount}</span> {t(pluralKey("topbar.page", props.pageCount))}
            </>
          )}
        </span>
      )}
    </header>
  );
});

// A small mark drawn inline, so the logo needs no extra request.
const LOGO =
  "data:image/svg+xml;utf8," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="5" fill="#4f6bed"/>' +
      '<path d="M8 6h8M8 6v12M8 11.5h6" stroke="#fff" stroke-width="2.4" stroke-linecap="round"/></svg>',
  );
