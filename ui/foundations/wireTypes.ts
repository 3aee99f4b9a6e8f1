// The records that cross the command channel, as the interface reads and writes them. The host's
// commands name them in host/commands/commands.ipc; the typed client imports them from here. The
// records declared there are generated into commands.generated.ts and exported from here as well.

export type {
  CloudAccount,
  CloudBackup,
  DialogFilter,
  DialogOptions,
  ExportFile,
  IndexCheck,
  ManifestSaveAnswer,
  MdEntry,
  SearchHit,
  SpellCheckLanguage,
  SpellCheckState,
} from "./commands.generated";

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
