// The page history commands for the loopback test host, kept in memory the way the host keeps
// them: versions dated by the host's clock, one not stored when it equals the page's newest,
// read back as the joined blocks, named and unnamed. A test may move `at` to age versions.

import type { CommandArgs, CommandName, CommandResults, HistoryEntry } from "../../foundations/commands.generated";
import type { HostHandler } from "../../foundations/testing/loopbackHost";

export interface StoredVersion extends HistoryEntry {
  page: string;
  blocks: string[];
  node: string;
  path: string;
}

type Answer<K extends CommandName> = { json: CommandResults[K] } | { error: string };
type Handler = <K extends CommandName>(name: K, run: (args: CommandArgs[K]) => Answer<K>) => HostHandler;

const REASONS = ["edit", "before-edit", "before-restore", "restored", "import", "deleted"];

export interface HistoryStandIn {
  /** Every version of every workspace, oldest first. */
  versions: StoredVersion[];
  /** What `history_add` stored for a workspace and page, oldest first. */
  of(path: string, page: string): StoredVersion[];
  handlers: Record<string, HostHandler>;
  reset(): void;
}

export function historyStandIn(handler: Handler): HistoryStandIn {
  const versions: StoredVersion[] = [];
  let counter = 0;
  const newestFirst = (path: string, page: string) =>
    versions.filter((v) => v.path === path && v.page === page).sort((a, b) => b.at - a.at || versions.indexOf(b) - versions.indexOf(a));
  const entry = ({ id, at, reason, name, bytes, title }: StoredVersion): HistoryEntry => ({ id, at, reason, name, bytes, title });
  const find = (path: string, version: string) => {
    const found = versions.find((v) => v.path === path && v.id === version);
    if (!found) throw new Error("version not found");
    return found;
  };
  return {
    versions,
    of: (path, page) => newestFirst(path, page).reverse(),
    reset() {
      versions.length = 0;
    },
    handlers: {
      history_add: handler("history_add", (args) => {
        if (!/^[A-Za-z0-9-]+$/.test(args.id)) throw new Error("invalid page id");
        if (!REASONS.includes(args.reason)) throw new Error("invalid history reason");
        const newest = newestFirst(args.path, args.id)[0];
        if (newest && JSON.stringify(newest.blocks) === JSON.stringify(args.blocks) && newest.title === args.title && newest.node === args.node) {
          return { json: null };
        }
        const stored: StoredVersion = {
          // Shaped like the host's: the history's identity, then the version's number.
          id: `f00dfeedf00dfeed-${++counter}`,
          at: Date.now(),
          reason: args.reason,
          name: null,
          bytes: 2 + args.blocks.join(",").length,
          title: args.title,
          page: args.id,
          blocks: [...args.blocks],
          node: args.node,
          path: args.path,
        };
        versions.push(stored);
        return { json: entry(stored) };
      }),
      history_list: handler("history_list", (args) => ({ json: newestFirst(args.path, args.id).map(entry) })),
      history_read: handler("history_read", (args) => {
        const v = find(args.path, args.version);
        return { json: { page: v.page, content: `[${v.blocks.join(",")}]`, title: v.title, node: v.node, at: v.at, reason: v.reason } };
      }),
      history_name: handler("history_name", (args) => {
        find(args.path, args.version).name = args.name === "" ? null : args.name;
        return { json: null };
      }),
      // Checked and pruned at open as the shell does without asking; nothing here is ever damaged or old.
      history_check: handler("history_check", () => ({ json: { repaired: null } })),
      history_prune: handler("history_prune", () => ({ json: { thinned: 0, overBudget: 0, blocksSwept: 0 } })),
      history_clear_page: handler("history_clear_page", (args) => {
        if (!/^[A-Za-z0-9-]+$/.test(args.id)) throw new Error("invalid page id");
        for (let i = versions.length - 1; i >= 0; i--) if (versions[i]!.path === args.path && versions[i]!.page === args.id) versions.splice(i, 1);
        return { json: null };
      }),
    },
  };
}
