// @vitest-environment node
// One table of exchanges with the host, run against the interface's fake host and against the real
// folvane-docs-server on loopback: where the fake answers differently from the host, the interface's
// tests would be checking a host that does not exist.

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { CommandArgs, CommandName } from "../foundations/commands.generated";
import { serverBuilt, startHostServer } from "./testing/hostServer";
import { startWorkspaceHost, type WorkspaceHost } from "./testing/workspaceHost";

const repoRoot = fileURLToPath(new URL("../..", import.meta.url));
const version = (JSON.parse(readFileSync(join(repoRoot, "ui/package.json"), "utf8")) as { version: string }).version;

/** An answer as it comes off the wire. */
type Wire = { json: unknown } | { bytes: number[] } | { error: string | RegExp };

/** What the exchanges of one case can refer to: its workspace, a folder of its own, and the answers so far. */
interface Context {
  ws: string;
  dir: string;
  answers: unknown[];
}

interface Exchange {
  command: string;
  args: (c: Context) => unknown;
  expected: Wire;
}

interface Target {
  call(command: string, args: unknown): Promise<Wire>;
  /** A workspace folder that exists and has been opened, with an empty page tree. */
  workspace(dir: string): Promise<string>;
  commands(): string[] | null;
  close(): Promise<void>;
}

async function readAnswer(response: Response): Promise<Wire> {
  if (response.status !== 200) return { error: await response.text() };
  const type = response.headers.get("content-type") ?? "";
  if (type.startsWith("application/octet-stream")) return { bytes: [...new Uint8Array(await response.arrayBuffer())] };
  expect(type).toMatch(/^application\/json/);
  return { json: JSON.parse(await response.text()) };
}

function post(origin: string, token: string, command: string, args: unknown): Promise<Wire> {
  return fetch(`${origin}/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { "X-Fv-Token": token, "Content-Type": "application/json" },
    body: JSON.stringify(args),
  }).then(readAnswer);
}

async function fakeHost(): Promise<Target> {
  const host: WorkspaceHost = await startWorkspaceHost();
  return {
    call: (command, args) => post(host.origin, host.token, command, args),
    async workspace(dir) {
      host.add(dir, { version: 1, pages: [] });
      return dir;
    },
    commands: () => host.commands,
    close: () => host.close(),
  };
}

async function realServer(): Promise<Target> {
  const server = await startHostServer();
  return {
    call: (command, args) => post(server.origin, server.token, command, args),
    async workspace(dir) {
      const answer = await post(server.origin, server.token, "open_workspace", { path: dir });
      expect(answer).toEqual({ json: { version: 1, pages: [] } });
      return dir;
    },
    commands: () => null,
    close: () => server.close(),
  };
}

// A call as the interface makes it, with the arguments the declaration types.
const call = <K extends CommandName>(command: K, args: (c: Context) => CommandArgs[K], expected: Wire): Exchange => ({
  command,
  args,
  expected,
});
// A call the interface can't make: a wrong name, a missing key or a value of the wrong type.
const raw = (command: string, args: (c: Context) => unknown, expected: Wire): Exchange => ({ command, args, expected });

const ok = (json: unknown): Wire => ({ json });
const error = (text: string | RegExp): Wire => ({ error: text });
const save = (id: string, content: string, title: string, text: string, links: string[] = []) =>
  call("save_page", (c) => ({ path: c.ws, id, content, title, text, links }), ok(null));
const alpha = save("a", "[1]", "Alpha", "alpha beta gamma\n", ["b"]);
const cee = save("c", "[2]", "Cee", "other words\n", ["b"]);
const search = (query: string, expected: unknown) => call("search_pages", (c) => ({ path: c.ws, query }), ok(expected));
const manifest = { version: 1, pages: [{ id: "a", title: "A", kind: "page", children: [] }] };

const cases: [string, Exchange[]][] = [
  // The channel itself
  ["an unknown command is named in the error", [raw("no_such_command", () => ({}), error("Command no_such_command not found"))]],
  [
    "a missing key is named and the body does not run",
    [
      raw("save_page", (c) => ({ path: c.ws, id: "a", title: "T", text: "", links: [] }), error("command save_page missing required key content")),
      call("read_page", (c) => ({ path: c.ws, id: "a" }), ok("")),
    ],
  ],
  [
    "keys are read in declared order, so the first missing one is reported",
    [raw("read_page", () => ({ id: 5 }), error("command read_page missing required key path"))],
  ],
  [
    "a value of the wrong type is refused with the key and the command",
    [
      raw(
        "read_page",
        (c) => ({ path: c.ws, id: 5 }),
        error(/^invalid args `id` for command `read_page`: invalid type: integer `5`, expected a string/),
      ),
      raw(
        "check_index",
        (c) => ({ path: c.ws, thorough: "yes" }),
        error(/^invalid args `thorough` for command `check_index`: invalid type: string "yes", expected a boolean/),
      ),
      raw(
        "save_page",
        (c) => ({ path: c.ws, id: "a", content: "", title: "", text: "", links: [1] }),
        error(/^invalid args `links` for command `save_page`: invalid type: integer `1`, expected a string/),
      ),
      raw(
        "save_page",
        (c) => ({ path: c.ws, id: "a", content: "", title: "", text: "", links: "b" }),
        error(/^invalid args `links` for command `save_page`: invalid type: string "b", expected a sequence/),
      ),
    ],
  ],
  ["keys a command does not know are ignored", [raw("read_page", (c) => ({ path: c.ws, id: "a", extra: 1 }), ok(""))]],
  [
    "the version, and dialogs answered with nothing when none is queued",
    [
      call("app_version", () => ({}), ok(version)),
      call("dialog_open", () => ({ options: { title: "Open", multiple: false } }), ok(null)),
      call("dialog_save", () => ({ options: { defaultPath: "a.md" } }), ok(null)),
    ],
  ],
  [
    "spell checking is the browser's own without a web engine, and a setting must be a language",
    [
      call("spell_check", () => ({ setting: "de", language: "en" }), ok(null)),
      raw("spell_check", () => ({ setting: "de_DE", language: "en" }), error("invalid spell-check setting")),
    ],
  ],

  // Workspace and manifest
  [
    "a saved manifest is what the workspace opens with",
    [call("save_manifest", (c) => ({ path: c.ws, manifest }), ok(null)), call("open_workspace", (c) => ({ path: c.ws }), ok(manifest))],
  ],
  [
    "a manifest without a version is refused and the stored one stays",
    [
      raw(
        "save_manifest",
        (c) => ({ path: c.ws, manifest: { pages: [] } }),
        error(/^invalid args `manifest` for command `save_manifest`: missing field `version`/),
      ),
      raw(
        "save_manifest_if_unchanged",
        (c) => ({ path: c.ws, manifest: { version: 1 }, stamp: "" }),
        error(/^invalid args `manifest` for command `save_manifest_if_unchanged`: missing field `pages`/),
      ),
      call("open_workspace", (c) => ({ path: c.ws }), ok({ version: 1, pages: [] })),
    ],
  ],
  [
    "a conditional save writes only over the stamp it names",
    [
      call("manifest_stamp", (c) => ({ path: c.ws }), ok(expect.stringMatching(/.+/))),
      call("save_manifest_if_unchanged", (c) => ({ path: c.ws, manifest, stamp: "not the stamp" }), ok({ saved: false, stamp: expect.any(String) })),
      call("open_workspace", (c) => ({ path: c.ws }), ok({ version: 1, pages: [] })),
      call(
        "save_manifest_if_unchanged",
        (c) => ({ path: c.ws, manifest, stamp: c.answers[0] as string }),
        ok({ saved: true, stamp: expect.any(String) }),
      ),
      call("open_workspace", (c) => ({ path: c.ws }), ok(manifest)),
    ],
  ],

  // Pages
  [
    "a saved page reads back, and a page never saved reads as empty",
    [alpha, call("read_page", (c) => ({ path: c.ws, id: "a" }), ok("[1]")), call("read_page", (c) => ({ path: c.ws, id: "never-saved" }), ok(""))],
  ],
  [
    "page ids other than letters, digits and dashes are refused",
    [
      call("read_page", (c) => ({ path: c.ws, id: "../x" }), error("invalid page id")),
      call("save_page", (c) => ({ path: c.ws, id: "a b", content: "", title: "", text: "", links: [] }), error("invalid page id")),
      call("delete_page", (c) => ({ path: c.ws, id: "" }), error("invalid page id")),
      call("index_page", (c) => ({ path: c.ws, id: "a/b", content: "", title: "", text: "", links: [] }), error("invalid page id")),
    ],
  ],
  ["deleting a page that was never saved succeeds", [call("delete_page", (c) => ({ path: c.ws, id: "never-saved" }), ok(null))]],
  [
    "a deleted page reads as empty and is found no more",
    [
      alpha,
      call("delete_page", (c) => ({ path: c.ws, id: "a" }), ok(null)),
      call("read_page", (c) => ({ path: c.ws, id: "a" }), ok("")),
      search("alpha", []),
    ],
  ],

  // Search and links
  [
    "search matches word prefixes and marks the whole words",
    [
      alpha,
      cee,
      search("beta", [{ id: "a", title: "Alpha", snippet: "alpha [beta] gamma\n" }]),
      search("alp", [{ id: "a", title: "Alpha", snippet: "[alpha] beta gamma\n" }]),
      search("pha", []),
      search("zzz", []),
    ],
  ],
  ["a match in the title alone gives the text unmarked", [cee, search("Cee", [{ id: "c", title: "Cee", snippet: "other words\n" }])]],
  ["a blank query finds nothing", [alpha, search("   ", [])]],
  [
    "backlinks list the linking pages by title with empty snippets",
    [
      cee,
      alpha,
      call(
        "backlinks",
        (c) => ({ path: c.ws, id: "b" }),
        ok([
          { id: "a", title: "Alpha", snippet: "" },
          { id: "c", title: "Cee", snippet: "" },
        ]),
      ),
      call("backlinks", (c) => ({ path: c.ws, id: "a" }), ok([])),
    ],
  ],
  [
    "a fresh index has nothing to report, nor after a save",
    [
      call("check_index", (c) => ({ path: c.ws, thorough: false }), ok({ repaired: null, stale: [] })),
      alpha,
      call("check_index", (c) => ({ path: c.ws, thorough: true }), ok({ repaired: null, stale: [] })),
    ],
  ],
  [
    "a page is indexed again only from the content its file holds",
    [
      alpha,
      call("index_page", (c) => ({ path: c.ws, id: "a", content: "[older]", title: "Old", text: "old\n", links: [] }), ok(false)),
      search("old", []),
      call("index_page", (c) => ({ path: c.ws, id: "a", content: "[1]", title: "New", text: "new words\n", links: [] }), ok(true)),
      search("new", [{ id: "a", title: "New", snippet: "[new] words\n" }]),
    ],
  ],

  // Page history
  [
    "a version is stored once, read back as the joined blocks, and named",
    [
      call(
        "history_add",
        (c) => ({ path: c.ws, id: "a", blocks: ['{"id":"x"}', '{"id":"y"}'], title: "A", node: '{"id":"a"}', reason: "before-edit" }),
        ok({ id: expect.any(String), at: expect.any(Number), reason: "before-edit", name: null, bytes: 23, title: "A" }),
      ),
      call(
        "history_add",
        (c) => ({ path: c.ws, id: "a", blocks: ['{"id":"x"}', '{"id":"y"}'], title: "A", node: '{"id":"a"}', reason: "edit" }),
        ok(null),
      ),
      call("history_list", (c) => ({ path: c.ws, id: "a" }), ok([expect.objectContaining({ reason: "before-edit", name: null })])),
      call(
        "history_read",
        (c) => ({ path: c.ws, version: (c.answers[0] as { id: string }).id }),
        ok({ page: "a", content: '[{"id":"x"},{"id":"y"}]', title: "A", node: '{"id":"a"}', at: expect.any(Number), reason: "before-edit" }),
      ),
      call("history_name", (c) => ({ path: c.ws, version: (c.answers[0] as { id: string }).id, name: "Draft" }), ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "a" }), ok([expect.objectContaining({ name: "Draft" })])),
      call("history_name", (c) => ({ path: c.ws, version: (c.answers[0] as { id: string }).id, name: "" }), ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "b" }), ok([])),
      call("history_list", (c) => ({ path: c.ws, id: "a" }), ok([expect.objectContaining({ name: null })])),
    ],
  ],
  [
    "a reason the history does not know is refused",
    [call("history_add", (c) => ({ path: c.ws, id: "a", blocks: [], title: "A", node: "{}", reason: "whim" }), error("invalid history reason"))],
  ],

  // Assets and archives
  [
    "asset paths are checked before the disk is touched",
    [
      call("read_asset", (c) => ({ path: c.ws, rel: "/etc/passwd" }), error("absolute paths are not allowed")),
      call("read_asset", (c) => ({ path: c.ws, rel: "../x.png" }), error("invalid path component")),
      call("read_asset", (c) => ({ path: c.ws, rel: "./x.png" }), error("invalid path component")),
      call("read_asset", (c) => ({ path: c.ws, rel: "assets/../../x.png" }), error("invalid path component")),
      call("read_asset", (c) => ({ path: c.ws, rel: ".hidden/x.png" }), error("No such file or directory")),
      call("read_asset", (c) => ({ path: c.ws, rel: "assets/none.png" }), error("No such file or directory")),
      call("import_cover", (c) => ({ path: c.ws, dest: "../c.png", src: join(c.dir, "sea.png") }), error("invalid path component")),
      call("import_cover", (c) => ({ path: c.ws, dest: "cover.png", src: join(c.dir, "sea.png") }), error("cover must be inside assets/")),
    ],
  ],
  [
    "a cover is stored under the name asked for",
    [call("import_cover", (c) => ({ path: c.ws, dest: "assets/c.png", src: join(c.dir, "sea.png") }), ok("assets/c.png"))],
  ],
  [
    "a workspace exports, and a file that is no archive is refused",
    [
      call("export_workspace", (c) => ({ path: c.ws, dest: join(c.dir, "out.zip"), includeHistory: false }), ok(null)),
      call("import_workspace", (c) => ({ zipPath: join(c.dir, "sea.png"), parent: c.dir }), error("invalid Zip archive: Not a zip archive")),
    ],
  ],
  [
    "a fresh page history checks clean, prunes nothing, keeps a changed version once and forgets a page",
    [
      call("history_check", (c) => ({ path: c.ws }), ok({ repaired: null })),
      call(
        "history_prune",
        (c) => ({ path: c.ws, retentionDays: 90, budgetBytes: 512 * 1024 * 1024 }),
        ok({ thinned: 0, overBudget: 0, blocksSwept: 0 }),
      ),
      call(
        "history_add",
        (c) => ({
          path: c.ws,
          id: "a",
          blocks: ['{"id":"1"}', '{"id":"2"}'],
          title: "A",
          node: '{"id":"a","title":"A","kind":"page"}',
          reason: "deleted",
        }),
        ok({ id: expect.stringMatching(/^[0-9a-f]{16}-[1-9][0-9]*$/), at: expect.any(Number), reason: "deleted", name: null, bytes: 23, title: "A" }),
      ),
      call(
        "history_add",
        (c) => ({
          path: c.ws,
          id: "a",
          blocks: ['{"id":"1"}', '{"id":"2"}'],
          title: "A",
          node: '{"id":"a","title":"A","kind":"page"}',
          reason: "deleted",
        }),
        ok(null),
      ),
      call("history_add", (c) => ({ path: c.ws, id: "a b", blocks: [], title: "A", node: "{}", reason: "deleted" }), error("invalid page id")),
      call("history_clear_page", (c) => ({ path: c.ws, id: "a" }), ok(null)),
    ],
  ],
];

// The page history, held against the real server: the fake host's stand-in keeps only what the
// shell's own tests need, with no refusals or bin of its own to compare.
const paragraph = (text: string) =>
  JSON.stringify({ id: "b1", type: "paragraph", props: {}, content: [{ type: "text", text, styles: {} }], children: [] });
const blocks = [paragraph('Grüße "quoted" \\ 😀 \u2028'), "null", JSON.stringify({ id: "b2", type: "codeBlock", children: [{ id: "b3" }] })];
const node = JSON.stringify({ id: "p", title: "Grüße", icon: "📝", tags: ["a"] });
const addVersion = (content: string[], reason: string, expected: Wire) =>
  call("history_add", (c) => ({ path: c.ws, id: "p", blocks: content, title: "Grüße", node, reason }), expected);
const entry = (content: string[], reason: string, name: string | null = null) => ({
  id: expect.stringMatching(/^[0-9a-f]{16}-[1-9][0-9]*$/),
  at: expect.any(Number),
  reason,
  name,
  bytes: new TextEncoder().encode(`[${content.join(",")}]`).length,
  title: "Grüße",
});
const versionOf = (c: Context, answer: number) => (c.answers[answer] as { id: string }).id;

const historyCases: [string, Exchange[]][] = [
  [
    "a fresh history has nothing to repair, report or prune",
    [
      call("history_check", (c) => ({ path: c.ws }), ok({ repaired: null })),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([])),
      call("history_deleted_pages", (c) => ({ path: c.ws }), ok([])),
      call("history_usage", (c) => ({ path: c.ws }), ok({ bytes: expect.any(Number), versions: 0 })),
      call("history_prune", (c) => ({ path: c.ws, retentionDays: 90, budgetBytes: 536870912 }), ok({ thinned: 0, overBudget: 0, blocksSwept: 0 })),
    ],
  ],
  [
    "a version reads back byte for byte, and an unchanged one is not stored",
    [
      addVersion(blocks, "before-edit", ok(entry(blocks, "before-edit"))),
      addVersion(blocks, "edit", ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([entry(blocks, "before-edit")])),
      call(
        "history_read",
        (c) => ({ path: c.ws, version: versionOf(c, 0) }),
        ok({ page: "p", content: `[${blocks.join(",")}]`, title: "Grüße", node, at: expect.any(Number), reason: "before-edit" }),
      ),
      addVersion([], "edit", ok(entry([], "edit"))),
      call("history_read", (c) => ({ path: c.ws, version: versionOf(c, 4) }), ok(expect.objectContaining({ content: "[]" }))),
    ],
  ],
  [
    "a named version keeps its name until it is given the empty one, and deleted versions are gone",
    [
      addVersion(["1"], "edit", ok(entry(["1"], "edit"))),
      call("history_name", (c) => ({ path: c.ws, version: versionOf(c, 0), name: "Vor dem Umbau" }), ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([entry(["1"], "edit", "Vor dem Umbau")])),
      call("history_name", (c) => ({ path: c.ws, version: versionOf(c, 0), name: "" }), ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([entry(["1"], "edit")])),
      call("history_delete", (c) => ({ path: c.ws, version: versionOf(c, 0) }), ok(null)),
      call("history_read", (c) => ({ path: c.ws, version: versionOf(c, 0) }), error("version not found")),
      call("history_usage", (c) => ({ path: c.ws }), ok({ bytes: expect.any(Number), versions: 0 })),
    ],
  ],
  [
    "a page deleted for good is listed until it is edited again or its history cleared",
    [
      addVersion(["1"], "deleted", ok(entry(["1"], "deleted"))),
      call(
        "history_deleted_pages",
        (c) => ({ path: c.ws }),
        ok([{ page: "p", title: "Grüße", deletedAt: expect.any(Number), version: expect.stringMatching(/-1$/) }]),
      ),
      addVersion(["1"], "restored", ok(null)),
      call("history_deleted_pages", (c) => ({ path: c.ws }), ok([])),
      addVersion(["2"], "deleted", ok(entry(["2"], "deleted"))),
      call("history_clear_page", (c) => ({ path: c.ws, id: "p" }), ok(null)),
      call("history_deleted_pages", (c) => ({ path: c.ws }), ok([])),
      addVersion(["3"], "edit", ok(entry(["3"], "edit"))),
      call("history_clear", (c) => ({ path: c.ws }), ok(null)),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([])),
    ],
  ],
  [
    "hostile history arguments are refused with one line",
    [
      addVersion(["1"], "edit", ok(entry(["1"], "edit"))),
      call("history_add", (c) => ({ path: c.ws, id: "../manifest", blocks: ["1"], title: "", node: "{}", reason: "edit" }), error("invalid page id")),
      call("history_list", (c) => ({ path: c.ws, id: "a/b" }), error("invalid page id")),
      call("history_clear_page", (c) => ({ path: c.ws, id: "" }), error("invalid page id")),
      addVersion(["2"], "sync", error("invalid history reason")),
      addVersion(["2", ""], "edit", error("empty block in a history version")),
      call("history_read", (c) => ({ path: c.ws, version: "../1" }), error("invalid version id")),
      call("history_read", (c) => ({ path: c.ws, version: "0123456789abcdef-1" }), error("version not found")),
      call("history_delete", (c) => ({ path: c.ws, version: `${versionOf(c, 0)}0` }), error("version not found")),
      call("history_name", (c) => ({ path: c.ws, version: versionOf(c, 0), name: "é".repeat(101) }), error("invalid version name")),
      call("history_prune", (c) => ({ path: c.ws, retentionDays: 6, budgetBytes: 1 }), error("retention must be 7 to 3650 days")),
      call("history_prune", (c) => ({ path: c.ws, retentionDays: 3651, budgetBytes: 1 }), error("retention must be 7 to 3650 days")),
      raw(
        "history_add",
        (c) => ({ path: c.ws, id: "p", blocks: [{}], title: "", node: "{}", reason: "edit" }),
        error(/^invalid args `blocks` for command `history_add`/),
      ),
      call("history_list", (c) => ({ path: c.ws, id: "p" }), ok([entry(["1"], "edit")])),
    ],
  ],
  [
    "an archive carries the history only when asked",
    [
      addVersion(["1"], "edit", ok(entry(["1"], "edit"))),
      call("export_workspace", (c) => ({ path: c.ws, dest: join(c.dir, "plain.zip"), includeHistory: false }), ok(null)),
      call("export_workspace", (c) => ({ path: c.ws, dest: join(c.dir, "full.zip"), includeHistory: true }), ok(null)),
      call("import_workspace", (c) => ({ zipPath: join(c.dir, "plain.zip"), parent: c.dir }), ok(expect.stringMatching(/plain$/))),
      call("history_list", (c) => ({ path: c.answers[3] as string, id: "p" }), ok([])),
      call("import_workspace", (c) => ({ zipPath: join(c.dir, "full.zip"), parent: c.dir }), ok(expect.stringMatching(/full$/))),
      call("history_list", (c) => ({ path: c.answers[5] as string, id: "p" }), ok([entry(["1"], "edit")])),
    ],
  ],
];

function matches(answer: Wire, expected: Wire, where: string) {
  if ("error" in expected && expected.error instanceof RegExp && "error" in answer) {
    expect(answer.error, where).toMatch(expected.error);
  } else {
    expect(answer, where).toEqual(expected);
  }
}

const targets: [string, () => Promise<Target>, boolean][] = [
  ["the fake host", fakeHost, true],
  ["folvane-docs-server", realServer, serverBuilt],
];

for (const [name, start, available] of targets) {
  // The server is built by the host build; without it only the fake is held to the table.
  describe.skipIf(!available)(`the host contract on ${name}${available ? "" : " (not built: skipped)"}`, () => {
    let target: Target;
    let scratch: string;
    beforeAll(async () => {
      target = await start();
      scratch = mkdtempSync(join(tmpdir(), "fv-contract-cases-"));
    });
    afterAll(async () => {
      await target?.close();
      if (scratch) rmSync(scratch, { recursive: true, force: true });
    });

    const run = async (exchanges: Exchange[]) => {
      const dir = mkdtempSync(join(scratch, "case-"));
      writeFileSync(join(dir, "sea.png"), "not really a picture");
      mkdirSync(join(dir, "ws"));
      const context: Context = { ws: await target.workspace(join(dir, "ws")), dir, answers: [] };
      for (const [index, exchange] of exchanges.entries()) {
        const answer = await target.call(exchange.command, exchange.args(context));
        context.answers.push("json" in answer ? answer.json : answer);
        matches(answer, exchange.expected, `exchange ${index + 1}, ${exchange.command}`);
      }
    };
    it.each(cases)("%s", async (_title, exchanges) => run(exchanges));

    describe("page history", () => {
      it.for(historyCases)("%s", async ([, exchanges], ctx) => {
        if (name === "the fake host") ctx.skip("the fake host's history stand-in keeps only what the shell's tests need");
        await run(exchanges);
      });
    });

    if (name === "the fake host") {
      it("covers every command the fake answers", () => {
        const used = new Set([...cases, ...historyCases].flatMap(([, exchanges]) => exchanges.map((exchange) => exchange.command)));
        const answered = target.commands()!;
        expect(answered.filter((command) => !used.has(command))).toEqual([]);
      });
    }
  });
}
