export type ThemeSetting = "auto" | "light" | "dark";
export type BasePreset = "stone" | "zinc" | "slate" | "neutral" | "gray";
export type PageWidth = "narrow" | "wide" | "full";
export type UiFont = "inter" | "system" | "consolas" | "jetbrains" | "cascadia";
export type SpellcheckSetting = "auto" | "off" | "en" | "de" | "fr" | "es" | "it" | "pt";

export interface Settings {
  theme: ThemeSetting;
  basePreset: BasePreset;
  /** Percent, 80 to 160. */
  zoom: number;
  width: PageWidth;
  /** "default" or "#" plus six hex digits. */
  accent: string;
  uiFont: UiFont;
  sidebarCollapsed: boolean;
  /** Pixels, 232 to 480. */
  sidebarWidth: number;
  mdExportLayout: "ask" | "folder" | "combined";
  mdImportMapping: "ask" | "single" | "split";
  mdSplitLevel: 1 | 2 | 3;
  mdPasteBehavior: "ask" | "markdown" | "plain";
  spellcheck: SpellcheckSetting;
  language: "auto" | "en" | "de";
  /** How long a page is edited before its history takes another version: 5, 10 or 30. */
  historyIntervalMinutes: 5 | 10 | 30;
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  theme: "auto",
  basePreset: "stone",
  zoom: 100,
  width: "wide",
  accent: "default",
  uiFont: "inter",
  sidebarCollapsed: false,
  sidebarWidth: 272,
  mdExportLayout: "ask",
  mdImportMapping: "ask",
  mdSplitLevel: 1,
  mdPasteBehavior: "ask",
  spellcheck: "auto",
  language: "auto",
  historyIntervalMinutes: 10,
});

export const SETTINGS_KEY = "fv2:settings";

export const BASE_PRESETS: readonly { key: BasePreset; label: string }[] = [
  { key: "stone", label: "Stone" },
  { key: "zinc", label: "Zinc" },
  { key: "slate", label: "Slate" },
  { key: "neutral", label: "Neutral" },
  { key: "gray", label: "Gray" },
];

export const UI_FONTS: readonly { key: UiFont; label: string; stack: string }[] = [
  { key: "inter", label: "Inter", stack: '"Inter Variable", Inter, system-ui, sans-serif' },
  { key: "system", label: "System", stack: 'system-ui, -apple-system, "Segoe UI", sans-serif' },
  { key: "consolas", label: "Consolas", stack: 'Consolas, Menlo, "JetBrains Mono", ui-monospace, monospace' },
  { key: "jetbrains", label: "JetBrains", stack: '"JetBrains Mono", ui-monospace, monospace' },
  { key: "cascadia", label: "Cascadia", stack: '"Cascadia Code", ui-monospace, monospace' },
];

/** Code uses this whatever the UI font is. */
export const CODE_FONT_STACK = '"Cascadia Code", "JetBrains Mono", Consolas, Menlo, ui-monospace, monospace';

export const ACCENT_SWATCHES = ["#4fd8ff", "#7c9cff", "#67e8c3", "#b58cff", "#ff9f6b", "#ff7ab2", "#ffd166", "#8be28b"] as const;

export const SPELLCHECK_OPTIONS: readonly { key: SpellcheckSetting; label: string }[] = [
  { key: "auto", label: "Auto" },
  { key: "off", label: "Off" },
  { key: "en", label: "EN" },
  { key: "de", label: "DE" },
  { key: "fr", label: "FR" },
  { key: "es", label: "ES" },
  { key: "it", label: "IT" },
  { key: "pt", label: "PT" },
];

export const ZOOM_MIN = 80;
export const ZOOM_MAX = 160;

/** The font-family stack of a font key; an unknown key reads as Inter. */
export function fontStack(uiFont: string): string {
  return (UI_FONTS.find((font) => font.key === uiFont) ?? UI_FONTS[0]!).stack;
}

/** Maximum width of the page column. */
export function pageMaxWidth(width: string): string {
  if (width === "narrow") return "640px";
  if (width === "full") return "100%";
  return "820px";
}

/** Storage that may be missing or refuse access: every use is guarded by the callers below. */
function defaultStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    // Storage switched off for this page: settings live in memory for the session.
    return undefined;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Older records carried other shapes; these two rewrites keep them loading. */
function migrate(stored: Record<string, unknown>): Record<string, unknown> {
  const record = { ...stored };
  // The old `font` field named fonts that no longer exist; it is not carried over.
  if ("font" in record && !("uiFont" in record)) delete record.font;
  // The first swatch used to be the built-in accent.
  if (record.accent === "#4fd8ff") record.accent = "default";
  return record;
}

/**
 * The stored record over the defaults. Unknown fields are kept so that a newer
 * version's settings survive a round trip through this one.
 */
export function loadSettings(storage: Storage | undefined = defaultStorage()): Settings {
  let raw: string | null;
  try {
    raw = storage ? storage.getItem(SETTINGS_KEY) : null;
  } catch {
    // Refused storage: start from the defaults rather than not at all.
    return { ...DEFAULT_SETTINGS };
  }
  if (raw === null) return { ...DEFAULT_SETTINGS };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    // A damaged record gives way to the defaults and is replaced at the next save.
    return { ...DEFAULT_SETTINGS };
  }
  // Spreading an array or a string would plant index keys in the record.
  if (!isRecord(parsed)) return { ...DEFAULT_SETTINGS };
  return { ...DEFAULT_SETTINGS, ...migrate(parsed) } as Settings;
}

/** Writes fail silently: the interface keeps working with the settings in memory. */
export function saveSettings(settings: Settings, storage: Storage | undefined = defaultStorage()): void {
  try {
    storage?.setItem(SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // Full or refused storage: nothing to do but keep the in-memory record.
  }
}

/** A change is always a patch over the current record, saved at once. */
export function changeSettings(current: Settings, patch: Partial<Settings>, storage: Storage | undefined = defaultStorage()): Settings {
  const next = { ...current, ...patch };
  saveSettings(next, storage);
  return next;
}
