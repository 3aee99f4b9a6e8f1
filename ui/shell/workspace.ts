import { invoke } from "../foundations/host";
import { translate } from "../foundations/translate";
import { countNodes, type ManifestLike } from "./manifest";

export const LAST_WORKSPACE_KEY = "fv2:workspace";

export interface OpenedWorkspace {
  path: string;
  pageCount: number;
}

/** Remembered before the open is tried, so a folder that fails is still the one tried next time. */
export function rememberWorkspace(path: string): void {
  try {
    localStorage.setItem(LAST_WORKSPACE_KEY, path);
  } catch {
    // Storage refused: the workspace simply is not reopened at the next start.
  }
}

export function rememberedWorkspace(): string | null {
  try {
    return localStorage.getItem(LAST_WORKSPACE_KEY);
  } catch {
    return null;
  }
}

export async function openWorkspace(path: string): Promise<OpenedWorkspace> {
  const manifest = await invoke<ManifestLike | null>("open_workspace", { path });
  return { path, pageCount: countNodes(manifest?.pages) };
}

/** Asks for a folder; null when the dialog was dismissed. */
export async function chooseWorkspaceFolder(): Promise<string | null> {
  const path = await invoke<string | null>("dialog_open", {
    options: { title: translate("app.dlgChooseWorkspace"), directory: true, multiple: false },
  });
  return typeof path === "string" && path !== "" ? path : null;
}

export async function exportWorkspaceArchive(path: string): Promise<void> {
  const dest = await invoke<string | null>("dialog_save", {
    options: {
      title: translate("app.dlgExportWorkspace"),
      defaultPath: `${path.split(/[/\\]/).filter(Boolean).pop() ?? "workspace"}.zip`,
      filters: [{ name: translate("app.filterZip"), extensions: ["zip"] }],
    },
  });
  if (typeof dest !== "string" || dest === "") return;
  await invoke<null>("export_workspace", { path, dest });
}

/** The folder of the imported workspace, or null when either dialog was dismissed. */
export async function importWorkspaceArchive(): Promise<string | null> {
  const zipPath = await invoke<string | null>("dialog_open", {
    options: {
      title: translate("app.dlgChooseWorkspaceZip"),
      multiple: false,
      filters: [{ name: translate("app.filterZip"), extensions: ["zip"] }],
    },
  });
  if (typeof zipPath !== "string" || zipPath === "") return null;
  const parent = await invoke<string | null>("dialog_open", {
    options: { title: translate("app.dlgImportWorkspaceDest"), directory: true, multiple: false },
  });
  if (typeof parent !== "string" || parent === "") return null;
  return invoke<string>("import_workspace", { zipPath, parent });
}
