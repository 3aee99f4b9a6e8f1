// What the shell tells the user after a long action, in the notices at the
// bottom of the window.

import { commands } from "../foundations/commands.generated";
import { showNotice } from "../foundations/Notices";
import { translate } from "../foundations/translate";
import { errorText } from "./ShellCore";

/** The last named segment of a path, or the path itself when it has none. */
export function lastSegment(path: string): string {
  return (
    path
      .split(/[/\\]/)
      .filter((part) => part !== "")
      .at(-1) ?? path
  );
}

/** A file or folder was written: where, with a way to see it in the file manager. */
export function noticeExported(path: string, fail: (reason: unknown) => void): void {
  showNotice({
    message: translate("notice.exportedTo", { path }),
    action: {
      label: translate("notice.showInFolder"),
      run: () => void commands.showInFolder({ path }).catch(fail),
    },
  });
}

export function noticeImported(name: string, pages: number): void {
  const key = pages > 1 ? "notice.importedOther" : "notice.importedOne";
  showNotice({ message: translate(key, { title: name, count: pages }) });
}

export function noticeImportFailed(name: string, reason: unknown): void {
  showNotice({ message: translate("notice.importFailed", { name, reason: errorText(reason) }), tone: "error" });
}
