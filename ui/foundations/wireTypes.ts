// The records that cross the command channel, as the interface reads and writes them. The host's
// commands name them in host/commands/commands.ipc; the typed client imports them from here.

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

/** The answer of a conditional manifest save: whether it was written, and the stamp the file has now. */
export interface ManifestSaveAnswer {
  saved: boolean;
  stamp: string;
}

export interface SearchHit {
  id: string;
  title: string;
  snippet: string;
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

/** The signed-in account, as the sign-in and the account query answer it. */
export interface CloudAccount {
  name: string;
  email: string;
}

/** One backup in the service's list; `name` is its identity there. */
export interface CloudBackup {
  name: string;
  /** Bytes. */
  size: number;
  /** A timestamp as the service gives it; the interface parses it as a date. */
  lastModified: string;
}

/** The desktop app's spell checker after a change: whether it checks, and the dictionary each wanted language got. */
export interface SpellCheckState {
  enabled: boolean;
  languages: { code: string; dictionary: string | null }[];
}
