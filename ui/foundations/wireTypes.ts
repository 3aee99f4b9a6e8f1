// The records that cross the command channel, as the interface reads and writes them. The host's
// commands name them in host/commands/commands.ipc; the typed client imports them from here. The
// records declared there are generated into commands.generated.ts and exported from here as well.

export type { CloudAccount, CloudBackup, ManifestSaveAnswer, SearchHit } from "./commands.generated";

export interface PageNode {
  id: string;
  title: string;
  /** "folder" for a folder; every other value is treated as a page. */
  kind: string;
  icon?: string;
  cover?: string;
  tags?: string[];
  children: PageNode[];
}

export interface TrashEntry {
  node: PageNode;
  parentId: string | null;
  index: number;
  /** Milliseconds since the Unix epoch. */
  deletedAt: number;
}

export interface Manifest {
  version?: number;
  pages: PageNode[];
  /** Newest entry first. */
  trash?: TrashEntry[];
  minAppVersion?: string;
}

export interface IndexCheck {
  /** Why the index was rebuilt, reported once; null when it wasn't. */
  repaired: string | null;
  stale: string[];
  /** Why the index can't be opened at all, when it can't; the workspace opens without it. */
  unavailable?: string;
}

/** One entry of a folder as the host reads it: Markdown as text, Word and PDF as Base64. */
export interface MdEntry {
  name: string;
  is_dir: boolean;
  kind: string;
  content: string;
  children: MdEntry[];
}

export interface ExportFile {
  rel_path: string;
  content: string;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface DialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** The desktop app's spell checker after a change: whether it checks, and the dictionary each wanted language got. */
export interface SpellCheckState {
  enabled: boolean;
  languages: { code: string; dictionary: string | null }[];
}
