import { useCallback, useEffect, useEffectEvent, useState } from "react";
import { openContextMenu, type ContextMenuItem } from "../foundations/ContextMenu";
import { invoke } from "../foundations/host";
import { useTranslation } from "../foundations/LanguageContext";
import {
  BASE_PRESETS,
  SPELLCHECK_OPTIONS,
  UI_FONTS,
  ZOOM_MAX,
  ZOOM_MIN,
  type Settings,
} from "../foundations/settings";
import type { EffectiveTheme } from "../foundations/theme";
import { pluralKey } from "../foundations/translate";
import {
  chooseWorkspaceFolder,
  exportWorkspaceArchive,
  importWorkspaceArchive,
  openWorkspace,
  rememberWorkspace,
  rememberedWorkspace,
  type OpenedWorkspace,
} from "./workspace";
import "./startScreen.css";

export interface StartScreenProps {
  settings: Settings;
  onChange: (patch: Partial<Settings>) => void;
  theme: EffectiveTheme;
}

const ZOOM_STEPS = Array.from({ length: (ZOOM_MAX - ZOOM_MIN) / 10 + 1 }, (_, i) => ZOOM_MIN + i * 10);

/** The first screen: version, opening a workspace folder, and the settings that shape the window. */
export function StartScreen({ settings, onChange, theme }: StartScreenProps) {
  const { t } = useTranslation();
  const [version, setVersion] = useState<string | null>(null);
  const [workspace, setWorkspace] = useState<OpenedWorkspace | null>(null);
  const [error, setError] = useState<string | null>(null);

  const fail = useCallback((reason: unknown) => setError(String(reason)), []);

  const open = useCallback(
    async (path: string) => {
      rememberWorkspace(path);
      try {
        setWorkspace(await openWorkspace(path));
        setError(null);
      } catch (reason) {
        fail(reason);
      }
    },
    [fail],
  );

  useEffect(() => {
    let live = true;
    // Without a version the card stays hidden.
    invoke<string>("app_version").then(
      (answer) => live && setVersion(String(answer)),
      () => {},
    );
    // Reopen the workspace used last; a failure shows like any other.
    const last = rememberedWorkspace();
    if (last) {
      openWorkspace(last).then(
        (opened) => live && setWorkspace(opened),
        (reason) => live && fail(reason),
      );
    }
    return () => {
      live = false;
    };
  }, [fail]);

  const chooseAndOpen = async () => {
    try {
      const path = await chooseWorkspaceFolder();
      if (path) await open(path);
    } catch (reason) {
      fail(reason);
    }
  };

  // The window's menu answers right-clicks that no inner element handled;
  // Shift leaves the web view's own menu.
  const windowMenu = useEffectEvent((event: MouseEvent) => {
    if (event.shiftKey || event.defaultPrevented) return;
    event.preventDefault();
    const items: ContextMenuItem[] = [
      // The settings dialog comes with the full shell.
      { label: t("app.menuSettings"), disabled: true, testId: "menu-settings" },
      settings.sidebarCollapsed
        ? { label: t("app.menuExpandSidebar"), action: () => onChange({ sidebarCollapsed: false }) }
        : { label: t("app.menuCollapseSidebar"), action: () => onChange({ sidebarCollapsed: true }) },
      {
        label: t("topbar.zoom"),
        testId: "menu-zoom",
        children: ZOOM_STEPS.map((zoom) => ({
          label: `${zoom}%${zoom === settings.zoom ? " ✓" : ""}`,
          testId: `menu-zoom-${zoom}`,
          action: () => onChange({ zoom }),
        })),
      },
      { label: "", separator: true },
      {
        label: t("app.menuExportWorkspace"),
        disabled: !workspace,
        testId: "menu-export-workspace",
        action: () => {
          if (workspace) exportWorkspaceArchive(workspace.path).catch(fail);
        },
      },
      {
        label: t("app.menuImportWorkspace"),
        testId: "menu-import-workspace",
        action: () => {
          importWorkspaceArchive().then((path) => (path ? open(path) : undefined), fail);
        },
      },
    ];
    openContextMenu({ x: event.clientX, y: event.clientY }, items);
  });

  useEffect(() => {
    const listener = (event: MouseEvent) => windowMenu(event);
    document.addEventListener("contextmenu", listener);
    return () => document.removeEventListener("contextmenu", listener);
  }, []);

  const zoomChoices = ZOOM_STEPS.includes(settings.zoom) ? ZOOM_STEPS : [...ZOOM_STEPS, settings.zoom].sort((a, b) => a - b);

  return (
    <div className="fv-start" data-testid="first-screen">
      <header className="fv-start-top">
        <span className="fv-start-name">{t("topbar.appName")}</span>
        <span className="fv-start-gap" />
        <button
          type="button"
          className="fv-button fv-outline fv-small"
          aria-label={t("topbar.toggleTheme")}
          title={t("topbar.lightDark")}
          data-testid="theme-toggle"
          onClick={() => onChange({ theme: theme === "dark" ? "light" : "dark" })}
        >
          {theme === "dark" ? "☾" : "☀"}
        </button>
        {version !== null && (
          <span className="fv-version-card" data-testid="version-card">
            <b>v{version}</b>
          </span>
        )}
      </header>

      <main className="fv-start-main">
        {error !== null && (
          <div className="fv-error-bar" data-testid="error-bar" role="alert" onClick={() => setError(null)}>
            <span data-testid="error-text">{error}</span> {t("app.clickToDismiss")}
          </div>
        )}
        <section className="fv-start-card">
          <h1>{t("topbar.appName")}</h1>
          <p>{t("app.welcomeText")}</p>
          <button type="button" className="fv-button" data-testid="open-workspace" onClick={chooseAndOpen}>
            {t("app.openWorkspace")}
          </button>
          {workspace && (
            <p className="fv-start-workspace" data-testid="workspace-info">
              <span data-testid="workspace-path">{workspace.path}</span>
              {" · "}
              <span data-testid="page-count">{workspace.pageCount}</span>{" "}
              {t(pluralKey("topbar.page", workspace.pageCount))}
            </p>
          )}
        </section>

        <section className="fv-start-card fv-start-settings">
          <Choice
            label={t("common.language")}
            testId="language-select"
            value={settings.language}
            options={[
              { value: "auto", label: t("common.languageAuto") },
              { value: "en", label: "English" },
              { value: "de", label: "Deutsch" },
            ]}
            onChange={(language) => onChange({ language: language as Settings["language"] })}
          />
          <Choice
            label={t("settings.mode")}
            testId="theme-select"
            value={settings.theme}
            options={[
              { value: "auto", label: t("settings.optAuto") },
              { value: "light", label: t("settings.optLight") },
              { value: "dark", label: t("settings.optDark") },
            ]}
            onChange={(value) => onChange({ theme: value as Settings["theme"] })}
          />
          <Choice
            label={t("settings.baseColor")}
            testId="preset-select"
            value={settings.basePreset}
            options={BASE_PRESETS.map((preset) => ({ value: preset.key, label: preset.label }))}
            onChange={(value) => onChange({ basePreset: value as Settings["basePreset"] })}
          />
          <Choice
            label={t("settings.font")}
            testId="font-select"
            value={settings.uiFont}
            options={UI_FONTS.map((font) => ({ value: font.key, label: font.label }))}
            onChange={(value) => onChange({ uiFont: value as Settings["uiFont"] })}
          />
          <Choice
            label={t("settings.zoom")}
            testId="zoom-select"
            value={String(settings.zoom)}
            options={zoomChoices.map((zoom) => ({ value: String(zoom), label: `${zoom}%` }))}
            onChange={(value) => onChange({ zoom: Number(value) })}
          />
          <Choice
            label={t("settings.spellcheck")}
            testId="spellcheck-select"
            value={settings.spellcheck}
            options={SPELLCHECK_OPTIONS.map((option) => ({ value: option.key, label: option.label }))}
            onChange={(value) => onChange({ spellcheck: value as Settings["spellcheck"] })}
          />
          <p className="fv-start-hint">{t("common.languageHint")}</p>
        </section>
      </main>
    </div>
  );
}

interface ChoiceProps {
  label: string;
  testId: string;
  value: string;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
}

function Choice({ label, testId, value, options, onChange }: ChoiceProps) {
  return (
    <label className="fv-start-choice">
      <span>{label}</span>
      <select data-testid={testId} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}
