// The web engine's spell checker follows the setting through the host: the shell sends the
// setting and the interface language at start and on every change, and keeps the host's answer
// so that the setting can say when no dictionary serves the chosen language.

import { commands } from "../foundations/commands.generated";
import type { SpellcheckSetting } from "../foundations/settings";
import type { AnyKey, TextValues } from "../foundations/translate";
import type { SpellCheckState } from "../foundations/wireTypes";

export interface SpellCheckReport {
  setting: string;
  language: string;
  /** null: the page runs in a browser, which checks with its own dictionaries. */
  state: SpellCheckState | null;
  /** The host's error text when it refused the setting. */
  error?: string;
}

type Ask = (args: { setting: string; language: string }) => Promise<SpellCheckState | null>;

/** The checker as last set; an answer that arrives after a newer request is dropped. */
export class SpellCheck {
  private report: SpellCheckReport | null = null;
  private asked = 0;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly ask: Ask = commands.spellCheck) {}

  async apply(setting: string, language: string): Promise<void> {
    const ticket = ++this.asked;
    let report: SpellCheckReport;
    try {
      report = { setting, language, state: await this.ask({ setting, language }) };
    } catch (error) {
      report = { setting, language, state: null, error: String(error) };
    }
    if (ticket !== this.asked) return;
    this.report = report;
    for (const listener of this.listeners) listener();
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getReport = (): SpellCheckReport | null => this.report;
}

export const spellCheck = new SpellCheck();

export interface SpellCheckNotice {
  key: AnyKey;
  values?: TextValues;
  /** Shown as it is, the host's own words. */
  text?: string;
}

/** A language code as a name in the interface language ("de" in English: "German"). */
export function languageName(code: string, uiLanguage: string): string {
  try {
    return new Intl.DisplayNames([uiLanguage], { type: "language" }).of(code) ?? code.toUpperCase();
  } catch {
    return code.toUpperCase();
  }
}

/**
 * What the setting says about the checker: nothing while it checks, or the reason it checks
 * nothing. Only the answer to the setting as it stands counts; a browser's own checker is
 * not the host's to report on.
 */
export function spellCheckNotice(setting: SpellcheckSetting, report: SpellCheckReport | null, uiLanguage: string): SpellCheckNotice | null {
  if (setting === "off" || !report || report.setting !== setting) return null;
  if (report.error) return { key: "", text: report.error };
  const state = report.state;
  if (!state || state.enabled) return null;
  if (setting === "auto") return { key: "settings.spellcheckMissingAuto" };
  return { key: "settings.spellcheckMissing", values: { language: languageName(setting, uiLanguage) } };
}
