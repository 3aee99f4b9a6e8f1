// A loopback host holding workspaces in memory, answering the workspace and
// page commands the way the host does, with hooks to delay or fail a command.
// Its handlers are typed by the declared commands, and hostContract.test.ts runs
// the same table of cases against it and against the real host server.

import { MAX_SEARCH_HITS } from "../../foundations/commands.generated";
import { afterAll, beforeAll, beforeEach } from "vitest";

import { commandShapes, type CommandArgs, type CommandName, type CommandResults } from "../../foundations/commands.generated";
import { startLoopbackHost, type HostAnswer, type HostHandler, type LoopbackHost } from "../../foundations/testing/loopbackHost";
import type { Manifest } from "../tree";
import { historyStandIn, type HistoryStandIn } from "./historyHost";

type Answer<K extends CommandName> = { json: CommandResults[K] } | { error: string };

const PAGE_ID = /^[A-Za-z0-9-]+$/;

function describeValue(value: unknown): string {
  if (value === null) return "null";
  if (typeof value === "string") return `string ${JSON.stringify(value)}`;
  if (typeof value === "boolean") return `boolean \`${value}\``;
  if (typeof value === "number") return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  return Array.isArray(value) ? "sequence" : "map";
}

// The host's own refusals of a path argument, whole answers without the "invalid args" prefix.
function refusedPathArgument(type: "path" | "relpath", value: string): string | null {
  if (value.includes("\0")) return "invalid path";
  if (type === "relpath") return null;
  if (value === "") return "path is empty";
  // Tests also stand in for a host on a system with drive letters.
  return value.startsWith("/") || /^[A-Za-z]:[\\/]/.test(value) ? null : "path must be absolute";
}

// The host reads the declared keys in order and refuses the first missing or malformed one
// before the command runs; records (the manifest, export files, dialog options) are taken as sent.
function refusedArguments(name: CommandName, args: Record<string, unknown>): string | null {
  for (const { key, type } of commandShapes[name].args) {
    if (!(key in args)) return `command ${name} missing required key ${key}`;
    const value = args[key];
    const text = type === "string" || type === "path" || type === "relpath";
    const expected =
      text && typeof value !== "string"
        ? "a string"
        : type === "bool" && typeof value !== "boolean"
          ? "a boolean"
          : type === "string[]" && !Array.isArray(value)
            ? "a sequence"
            : null;
    const item = type === "string[]" && Array.isArray(value) ? value.find((entry) => typeof entry !== "string") : undefined;
    if (expected !== null) return `invalid args \`${key}\` for command \`${name}\`: invalid type: ${describeValue(value)}, expected ${expected}`;
    if (item !== undefined) return `invalid args \`${key}\` for command \`${name}\`: invalid type: ${describeValue(item)}, expected a string`;
    const refusedPath = type === "path" || type === "relpath" ? refusedPathArgument(type, value as string) : null;
    if (refusedPath !== null) return refusedPath;
  }
  return null;
}

// The host reads the manifest before the command runs and names the first required field it lacks.
function checkManifest(name: CommandName, manifest: unknown): void {
  for (const field of ["version", "pages"]) {
    if (typeof manifest !== "object" || manifest === null || !(field in manifest)) {
      throw new Error(`invalid args \`manifest\` for command \`${name}\`: missing field \`${field}\``);
    }
  }
}

function checkPageId(id: string): void {
  if (!PAGE_ID.test(id)) throw new Error("invalid page id");
}

// The host's checks of a path inside the workspace, in the same order.
function checkRelative(rel: string): void {
  if (rel.startsWith("/")) throw new Error("absolute paths are not allowed");
  const parts = rel.split("/").filter((part) => part !== "");
  if (parts[0] === "." || parts.some((part) => part === ".." || part.includes("\0"))) throw new Error("invalid path component");
}

export interface Workspace {
  manifest: Manifest;
  pages: Map<string, string>;
  /** The title and text each page was last indexed with. */
  index: Map<string, { title: string; text: string; links: string[] }>;
  /** Workspace-relative asset path → the data URL `read_asset` answers. */
  assets: Map<string, string>;
  /**
   * The page content each index entry was made from, standing in for the host's
   * file stamps. Pages given to `add` start in step with the index; entries a
   * test puts into `index` directly are left alone by `check_index`.
   */
  indexedFrom: Map<string, string>;
  /** Changes with every write of the manifest, like the host's manifest stamp. */
  manifestStamp: number;
  /** Why the index was rebuilt, reported once by `check_index`, as the host does. */
  repaired: string | null;
  /** Why the index can't be opened, reported by every `check_index` while it is set, as the host does. */
  unavailable: string | null;
}

export interface WorkspaceHost extends LoopbackHost {
  workspaces: Map<string, Workspace>;
  dialogAnswers: HostAnswer[];
  /** Runs before a command is answered: wait here to delay it, or return an answer to override it. */
  before: Map<string, (args: Record<string, unknown>) => Promise<HostAnswer | void> | HostAnswer | void>;
  /** The commands this host answers. */
  commands: string[];
  /** The page history it keeps. */
  history: HistoryStandIn;
  add(path: string, manifest: Manifest, pages?: Record<string, string>): Workspace;
  reset(): void;
}

export async function startWorkspaceHost(extra: Record<string, HostHandler> = {}): Promise<WorkspaceHost> {
  const workspaces = new Map<string, Workspace>();
  const dialogAnswers: HostAnswer[] = [];
  const before = new Map<string, (args: Record<string, unknown>) => Promise<HostAnswer | void> | HostAnswer | void>();
  const workspace = (args: Record<string, unknown>): Workspace => {
    const found = workspaces.get(String(args.path));
    if (!found) throw new Error("No such file or directory");
    return found;
  };
  const handler =
    <K extends CommandName>(name: K, run: (args: CommandArgs[K]) => Answer<K>): HostHandler =>
    async (args) => {
      const override = await before.get(name)?.(args);
      if (override) return override;
      const refused = refusedArguments(name, args);
      if (refused !== null) return { error: refused };
      try {
        return run(args as CommandArgs[K]);
      } catch (error) {
        return { error: (error as Error).message };
      }
    };
  const history = historyStandIn(handler);
  const handlers: Partial<Record<CommandName, HostHandler>> & Record<string, HostHandler> = {
    app_version: handler("app_version", () => ({ json: "0.14.2" })),
    // Like the host server: the browser checks spelling with its own dictionaries.
    spell_check: handler("spell_check", (args) =>
      /^(auto|off|[a-z]{2,3})$/.test(args.setting) ? { json: null } : { error: "invalid spell-check setting" },
    ),
    dialog_open: handler("dialog_open", () => (dialogAnswers.shift() ?? { json: null }) as Answer<"dialog_open">),
    dialog_save: handler("dialog_save", () => (dialogAnswers.shift() ?? { json: null }) as Answer<"dialog_save">),
    open_workspace: handler("open_workspace", (args) => ({ json: workspace(args).manifest })),
    save_manifest: handler("save_manifest", (args) => {
      checkManifest("save_manifest", args.manifest);
      const ws = workspace(args);
      ws.manifest = structuredClone(args.manifest as Manifest);
      ws.manifestStamp++;
      return { json: null };
    }),
    manifest_stamp: handler("manifest_stamp", (args) => ({ json: String(workspaces.get(String(args.path))?.manifestStamp ?? "") })),
    save_manifest_if_unchanged: handler("save_manifest_if_unchanged", (args) => {
      checkManifest("save_manifest_if_unchanged", args.manifest);
      const ws = workspace(args);
      if (String(ws.manifestStamp) !== args.stamp) return { json: { saved: false, stamp: String(ws.manifestStamp) } };
      ws.manifest = structuredClone(args.manifest as Manifest);
      ws.manifestStamp++;
      return { json: { saved: true, stamp: String(ws.manifestStamp) } };
    }),
    read_page: handler("read_page", (args) => {
      checkPageId(args.id);
      return { json: workspace(args).pages.get(args.id) ?? "" };
    }),
    save_page: handler("save_page", (args) => {
      checkPageId(args.id);
      const ws = workspace(args);
      ws.pages.set(String(args.id), String(args.content));
      ws.index.set(String(args.id), { title: String(args.title), text: String(args.text), links: args.links as string[] });
      ws.indexedFrom.set(String(args.id), String(args.content));
      return { json: null };
    }),
    // Deleting a page that was never saved is no error: there is nothing left to remove.
    delete_page: handler("delete_page", (args) => {
      checkPageId(args.id);
      const ws = workspace(args);
      ws.pages.delete(args.id);
      ws.index.delete(String(args.id));
      ws.indexedFrom.delete(String(args.id));
      return { json: null };
    }),
    // `thorough` makes no difference here: the damage the host's quick check finds is set as `repaired`.
    check_index: handler("check_index", (args) => {
      const ws = workspace(args);
      if (ws.unavailable !== null) return { json: { repaired: null, stale: [], unavailable: ws.unavailable } };
      for (const id of ws.indexedFrom.keys()) {
        if (!ws.pages.has(id)) {
          ws.index.delete(id);
          ws.indexedFrom.delete(id);
        }
      }
      const stale = [...ws.pages]
        .filter(([id, content]) => ws.indexedFrom.get(id) !== content)
        .map(([id]) => id)
        .sort();
      const repaired = ws.repaired;
      ws.repaired = null;
      return { json: { repaired, stale } };
    }),
    index_page: handler("index_page", (args) => {
      checkPageId(args.id);
      const ws = workspace(args);
      const id = String(args.id);
      if (ws.pages.get(id) !== args.content) return { json: false };
      ws.index.set(id, { title: String(args.title), text: String(args.text), links: args.links as string[] });
      ws.indexedFrom.set(id, String(args.content));
      return { json: true };
    }),
    // Word prefixes stand in for the host's full-text index: every word of the query must begin
    // a word of the title or the text, and the snippet marks each whole word so matched.
    search_pages: handler("search_pages", (args) => {
      const needles = args.query
        .toLowerCase()
        .split(/\s+/)
        .filter((word) => word !== "");
      if (needles.length === 0) return { json: [] };
      const matched = (word: string) => needles.some((needle) => word.toLowerCase().startsWith(needle));
      const hits = [...workspace(args).index].flatMap(([id, entry]) => {
        const words = `${entry.title} ${entry.text}`.toLowerCase().split(/[^\p{L}\p{N}]+/u);
        if (!needles.every((needle) => words.some((word) => word.startsWith(needle)))) return [];
        const snippet = entry.text.replace(/[\p{L}\p{N}]+/gu, (word) => (matched(word) ? `[${word}]` : word));
        return [{ id, title: entry.title, snippet }];
      });
      // The host answers with 50 hits at most.
      return { json: hits.slice(0, MAX_SEARCH_HITS) };
    }),
    backlinks: handler("backlinks", (args) => {
      const target = String(args.id);
      const found = [...workspace(args).index]
        .filter(([id, entry]) => id !== target && entry.links.includes(target))
        .map(([id, entry]) => ({ id, title: entry.title, snippet: "" }))
        .sort((a, b) => (a.title < b.title ? -1 : a.title > b.title ? 1 : 0));
      return { json: found };
    }),
    read_asset: handler("read_asset", (args) => {
      checkRelative(args.rel);
      const data = workspace(args).assets.get(String(args.rel));
      if (data === undefined) throw new Error("No such file or directory");
      return { json: data };
    }),
    import_cover: handler("import_cover", (args) => {
      checkRelative(args.dest);
      if (!/^assets\/[^/]/.test(args.dest)) throw new Error("cover must be inside assets/");
      workspace(args).assets.set(String(args.dest), `data:image/png;base64,${btoa(String(args.src))}`);
      return { json: args.dest };
    }),
    ...history.handlers,
    export_workspace: handler("export_workspace", () => ({ json: null })),
    import_workspace: handler("import_workspace", () => ({ error: "invalid Zip archive: Not a zip archive" })),
    ...extra,
  };
  const host = await startLoopbackHost(handlers);
  return Object.assign(host, {
    commands: Object.keys(handlers),
    history,
    workspaces,
    dialogAnswers,
    before,
    add(path: string, manifest: Manifest, pages: Record<string, string> = {}) {
      const ws: Workspace = {
        manifest: structuredClone(manifest),
        pages: new Map(Object.entries(pages)),
        index: new Map(),
        assets: new Map(),
        indexedFrom: new Map(Object.entries(pages)),
        manifestStamp: 1,
        repaired: null,
        unavailable: null,
      };
      workspaces.set(path, ws);
      return ws;
    },
    reset() {
      workspaces.clear();
      history.reset();
      dialogAnswers.length = 0;
      before.clear();
      host.requests.length = 0;
    },
  });
}

export function deferred<T = void>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

// One loopback host for a test file, and a fresh page, storage and host state for every test.
export function withWorkspaceHost(extra: Record<string, HostHandler> = {}): () => WorkspaceHost {
  let host: WorkspaceHost | undefined;
  beforeAll(async () => {
    host = await startWorkspaceHost(extra);
  });
  afterAll(() => host?.close());
  beforeEach(() => {
    host!.reset();
    localStorage.clear();
    sessionStorage.clear();
    host!.visit();
    document.body.innerHTML = '<div id="root"></div>';
  });
  return () => host!;
}
