// How the panel dates a version: when it was taken (not when its words were written), the
// time alone for today and the whole date before that.

import { formatVersionDate } from "@blocknote/core/extensions";
import type { Translate } from "../../foundations/LanguageContext";
import type { Language } from "../../foundations/translate";

const localeOf = (language: Language) => (language === "de" ? "de-DE" : "en-GB");

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

export function versionTime(at: number, now: number, language: Language, t: Translate): string {
  const when = new Date(at);
  if (sameDay(when, new Date(now))) {
    const time = new Intl.DateTimeFormat(localeOf(language), { hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).format(when);
    return t("history.savedAt", { time });
  }
  return t("history.savedOn", { date: formatVersionDate(at, localeOf(language)) });
}

const REASONS: Record<string, Parameters<Translate>[0]> = {
  edit: "history.reasonEdit",
  "before-edit": "history.reasonBeforeEdit",
  "before-restore": "history.reasonBeforeRestore",
  restored: "history.reasonRestored",
  import: "history.reasonImport",
  deleted: "history.reasonDeleted",
};

/** The reason in words; one this version does not know is just a version. */
export function reasonText(reason: string, t: Translate): string {
  return t(REASONS[reason] ?? "history.reasonOther");
}
