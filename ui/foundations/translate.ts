import { DE, EN, type TranslationKey } from "./translations";

export type { TranslationKey };
/** "en" and "de" have tables; any other code reads as English. */
export type Language = "en" | "de" | (string & {});
export type LanguageSetting = "auto" | "en" | "de";
export type TextValues = Readonly<Record<string, string | number>>;
export type TextTables = Readonly<Record<string, Readonly<Record<string, string>>>>;

/** Accepts any string so that a key from stored data still resolves (to itself). */
export type AnyKey = TranslationKey | (string & {});

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Replaces only placeholders named in `values`; the others stay as written, braces included. */
export function interpolate(text: string, values?: TextValues): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole));
}

/** Lookup with fallback to English and then to the key; a language without a table reads as English. */
export function createTranslator(tables: TextTables) {
  return (language: string, key: string, values?: TextValues): string => {
    const own = tables[language];
    const text =
      (own && Object.prototype.hasOwnProperty.call(own, key) ? own[key] : undefined) ??
      (Object.prototype.hasOwnProperty.call(tables.en ?? {}, key) ? tables.en?.[key] : undefined) ??
      key;
    return interpolate(text, values);
  };
}

const lookup = createTranslator({ en: EN, de: DE });

let currentLanguage: Language = "en";

export function getCurrentLanguage(): Language {
  return currentLanguage;
}

/** The shell sets this on every render so that code outside components speaks the same language. */
export function setCurrentLanguage(language: Language): void {
  currentLanguage = language;
}

/** The text of `key` in the current language. */
export function translate(key: AnyKey, values?: TextValues): string {
  return lookup(currentLanguage, key, values);
}

export function translateIn(language: string, key: AnyKey, values?: TextValues): string {
  return lookup(language, key, values);
}

/** Picks the `One` key for exactly one and the `Other` key for every other count. */
export function pluralKey(base: string, count: number): string {
  return base + (count === 1 ? "One" : "Other");
}

/** "auto" follows the web view's reported language; any other setting is taken as it is. */
export function resolveLanguage(setting: string, reported: string | undefined = browserLanguage()): Language {
  if (setting !== "auto") return setting;
  return reported?.toLowerCase().startsWith("de") ? "de" : "en";
}

function browserLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}
