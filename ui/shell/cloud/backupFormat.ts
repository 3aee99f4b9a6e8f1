// How a backup entry reads in the list: its name without the folder, the time
// stamp and the extension the service adds, and its size in whole kilobytes or
// megabytes with one decimal.

import { translate, type AnyKey, type TextValues } from "../../foundations/translate";

const MB = 1024 * 1024;

export function backupDisplayName(name: string): string {
  let last = name.slice(name.lastIndexOf("/") + 1);
  const stamp = last.indexOf("_");
  if (stamp >= 0) last = last.slice(stamp + 1);
  return last.replace(/\.zip$/i, "");
}

/** An empty backup still reads "1 KB", so no entry looks like nothing was stored. */
export function formatSize(bytes: number, t: (key: AnyKey, values?: TextValues) => string = translate): string {
  const size = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (size >= MB) return t("cloud.sizeMB", { n: (size / MB).toFixed(1) });
  return t("cloud.sizeKB", { n: Math.max(1, Math.round(size / 1024)) });
}

/** The service's time stamp in the interface's language; one that is no date is shown as given. */
export function formatBackupTime(lastModified: string, language: string): string {
  const date = new Date(lastModified);
  if (Number.isNaN(date.getTime())) return lastModified;
  try {
    return date.toLocaleString(language, { dateStyle: "medium", timeStyle: "short" });
  } catch {
    // A language tag the runtime refuses: its own default reads as well.
    return date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
  }
}
