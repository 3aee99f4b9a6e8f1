// The settings in four tabs. Every choice takes effect and is saved at once; the
// dialog keeps no draft of its own, so closing it in any way loses nothing.

import { useId, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import type { Settings } from "../../foundations/settings";
import { HistorySettings } from "../history/HistorySettings";
import { CloseIcon } from "../icons";
import { AboutTab } from "./AboutTab";
import { AccountTab, useAccount } from "./AccountTab";
import { AppearanceTab } from "./AppearanceTab";
import { MarkdownTab } from "./MarkdownTab";
import "./settings.css";

export interface SettingsDialogProps {
  settings: Settings;
  /** The whole new record; the shell makes it current and saves it. */
  onChange: (settings: Settings) => void;
  onClose: () => void;
  /** The open workspace, whose page history the History tab shows. */
  workspacePath?: string | null;
}

export const SETTINGS_TABS = ["appearance", "markdown", "history", "account", "about"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

const TAB_LABELS = {
  appearance: "settings.tabAppearance",
  markdown: "settings.tabMarkdown",
  history: "history.tab",
  account: "settings.tabAccount",
  about: "settings.tabAbout",
} as const;

/** Arrow keys walk the tabs round, Home and End jump to the ends. */
export function nextTab(current: SettingsTab, key: string): SettingsTab | null {
  const at = SETTINGS_TABS.indexOf(current);
  const count = SETTINGS_TABS.length;
  const to =
    key === "ArrowRight" ? (at + 1) % count : key === "ArrowLeft" ? (at + count - 1) % count : key === "Home" ? 0 : key === "End" ? count - 1 : null;
  return to === null ? null : SETTINGS_TABS[to]!;
}

export function SettingsDialog({ settings, onChange, onClose, workspacePath = null }: SettingsDialogProps) {
  const { t } = useTranslation();
  const ids = useId();
  const [tab, setTab] = useState<SettingsTab>("appearance");
  const tabButtons = useRef(new Map<SettingsTab, HTMLButtonElement>());
  // The dialog opens on its first tab, with the focus there.
  const firstTab = useRef<HTMLButtonElement>(null);
  const account = useAccount();

  const pick = (patch: Partial<Settings>) => onChange({ ...settings, ...patch });

  const onTabKey = (event: KeyboardEvent) => {
    const to = nextTab(tab, event.key);
    if (to === null) return;
    event.preventDefault();
    setTab(to);
    tabButtons.current.get(to)?.focus();
  };

  return (
    <Modal
      onClose={onClose}
      overlayClassName="fv-overlay fv-overlay-top"
      overlayTestId="settings-overlay"
      initialFocus={firstTab}
      className="fv-dialog fv-settings-dialog"
      data-testid="settings-dialog"
      aria-labelledby={`${ids}-title`}
    >
      <div className="fv-dialog-header">
        <h2 id={`${ids}-title`} className="fv-dialog-title">
          {t("settings.title")}
        </h2>
        <button
          type="button"
          className="fv-icon-button fv-dialog-close"
          data-testid="settings-close"
          title={t("common.close")}
          aria-label={t("common.close")}
          onClick={onClose}
        >
          <CloseIcon />
        </button>
      </div>
      <div className="fv-settings-tabs" role="tablist" aria-label={t("settings.title")} onKeyDown={onTabKey}>
        {SETTINGS_TABS.map((name) => (
          <button
            key={name}
            ref={(button) => {
              if (button) tabButtons.current.set(name, button);
              else tabButtons.current.delete(name);
              if (name === SETTINGS_TABS[0]) firstTab.current = button;
            }}
            type="button"
            role="tab"
            id={`${ids}-tab-${name}`}
            aria-controls={`${ids}-panel`}
            aria-selected={tab === name}
            tabIndex={tab === name ? 0 : -1}
            className={`fv-settings-tab${tab === name ? " fv-selected" : ""}`}
            data-testid={`settings-tab-${name}`}
            onClick={() => setTab(name)}
          >
            {t(TAB_LABELS[name])}
          </button>
        ))}
      </div>
      <div
        className="fv-settings-body"
        role="tabpanel"
        id={`${ids}-panel`}
        aria-labelledby={`${ids}-tab-${tab}`}
        data-testid={`settings-panel-${tab}`}
      >
        {tab === "appearance" && <AppearanceTab settings={settings} pick={pick} />}
        {tab === "markdown" && <MarkdownTab settings={settings} pick={pick} />}
        {tab === "history" && <HistorySettings settings={settings} pick={pick} workspacePath={workspacePath} />}
        {tab === "account" && <AccountTab account={account} />}
        {tab === "about" && <AboutTab />}
      </div>
      <div className="fv-dialog-footer">
        <button type="button" className="fv-button fv-small" data-testid="settings-done" onClick={onClose}>
          {t("common.done")}
        </button>
      </div>
    </Modal>
  );
}
