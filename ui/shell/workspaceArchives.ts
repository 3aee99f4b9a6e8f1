// Exporting the open workspace to a ZIP archive and importing one as a new
// workspace. Both can take long: the top bar shows them as busy meanwhile.

import { commands } from "../foundations/commands.generated";
import { translate } from "../foundations/translate";
import { noticeExported } from "./feedbackNotices";
import type { ShellCoreAccess } from "./ShellCore";

const ZIP_FILTER = () => [{ name: translate("app.filterZip"), extensions: ["zip"] }];

export class WorkspaceArchives {
  constructor(private readonly core: ShellCoreAccess) {}

  private async busy<T>(run: () => Promise<T>): Promise<T> {
    this.core.update({ busy: this.core.state.busy + 1 });
    try {
      return await run();
    } finally {
      this.core.update({ busy: this.core.state.busy - 1 });
    }
  }

  /** The page history goes into the archive only when `includeHistory` is true. */
  exportWorkspace = async (options?: { includeHistory?: boolean }): Promise<void> => {
    const path = this.core.state.path;
    if (path === null) return;
    try {
      const name =
        path
          .split(/[/\\]/)
          .filter((part) => part !== "")
          .pop() ?? "workspace";
      const dest = await commands.dialogSave({
        options: { title: translate("app.dlgExportWorkspace"), defaultPath: `${name}.zip`, filters: ZIP_FILTER() },
      });
      if (typeof dest !== "string" || dest === "") return;
      await this.busy(() => commands.exportWorkspace({ path, dest, includeHistory: options?.includeHistory === true }));
      noticeExported(dest, this.core.fail);
    } catch (reason) {
      this.core.fail(reason);
    }
  };

  importWorkspace = async (): Promise<void> => {
    try {
      const zipPath = await commands.dialogOpen({
        options: { title: translate("app.dlgChooseWorkspaceZip"), multiple: false, filters: ZIP_FILTER() },
      });
      if (typeof zipPath !== "string" || zipPath === "") return;
      const parent = await commands.dialogOpen({
        options: { title: translate("app.dlgImportWorkspaceDest"), directory: true, multiple: false },
      });
      if (typeof parent !== "string" || parent === "") return;
      const folder = await this.busy(() => commands.importWorkspace({ zipPath, parent }));
      await this.core.switchWorkspace(String(folder));
    } catch (reason) {
      this.core.fail(reason);
    }
  };
}
