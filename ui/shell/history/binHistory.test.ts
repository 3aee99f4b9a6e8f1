// The bin's use of the page history, against the real host server: its SQLite
// history file is what a restore reads back.

import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { DeletedHistoryPage, HistoryEntry, HistoryVersion } from "../../foundations/commands.generated";
import { setCurrentLanguage } from "../../foundations/translate";
import { ShellController } from "../ShellController";
import { folder, page, paragraph } from "../testing/pageTree";
import { serverBuilt, startHostServer, type HostServer } from "../testing/hostServer";
import type { Manifest, PageNode } from "../tree";

let server: HostServer;
let shell: ShellController;
let ws: string;
let count = 0;

beforeAll(async () => {
  if (serverBuilt) server = await startHostServer();
});
afterAll(() => server?.close());
beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  server?.visit();
  setCurrentLanguage("en");
  shell = new ShellController();
});

const content = (text: string) => JSON.stringify([paragraph(text, { id: `${text}-block` })]);

/** A workspace on disk with the tree and the pages' words, opened in the shell. */
async function openWorkspace(pages: PageNode[], words: Record<string, string>, before?: (dir: string) => void): Promise<void> {
  ws = join(server.scratch, `ws-${++count}`);
  mkdirSync(ws);
  before?.(ws);
  await server.call("open_workspace", { path: ws });
  await server.call("save_manifest", { path: ws, manifest: { version: 1, pages } satisfies Manifest });
  for (const [id, text] of Object.entries(words)) {
    await server.call("save_page", { path: ws, id, content: content(text), title: id.toUpperCase(), text, links: [] });
  }
  await shell.switchWorkspace(ws);
  shell.dispose();
}

const deletedPages = () => server.call<DeletedHistoryPage[]>("history_deleted_pages", { path: ws });
const versions = (id: string) => server.call<HistoryEntry[]>("history_list", { path: ws, id });
const readVersion = (version: string) => server.call<HistoryVersion>("history_read", { path: ws, version });
const readPage = (id: string) => server.call<string>("read_page", { path: ws, id });

const tree = () => [page("a", [page("a1"), folder("f", [page("f1")])], { icon: "🌿", cover: "assets/sea.png", tags: ["trip"] }), page("b")];
const words = { a: "alpha words", a1: "inner words", f1: "folder words", b: "bee words" };

describe.skipIf(!serverBuilt)("deleting for good", () => {
  it.each([
    ["Delete forever", (s: ShellController) => s.deleteForever("a")],
    ["Empty bin", (s: ShellController) => s.emptyTrash()],
  ])("%s keeps each page's final content as a deleted version, then deletes the files", async (_name, remove) => {
    await openWorkspace(tree(), words);
    await shell.moveToBin("a");
    await remove(shell);

    const deleted = await deletedPages();
    expect(deleted.map((entry) => entry.page).sort()).toEqual(["a", "a1", "f1"]);
    for (const entry of deleted) {
      // The version holds the words the file had: it was taken before the file went.
      const version = await readVersion(entry.version);
      expect(version.content).toBe(content(words[entry.page as keyof typeof words]));
      expect(version.reason).toBe("deleted");
      expect(await readPage(entry.page)).toBe("");
    }
    const top = await readVersion(deleted.find((entry) => entry.page === "a")!.version);
    expect(JSON.parse(top.node)).toEqual({ id: "a", title: "A", kind: "page", icon: "🌿", cover: "assets/sea.png", tags: ["trip"] });
    expect(shell.state.manifest?.trash).toBeUndefined();
    expect(shell.state.error).toBeNull();
  });

  it("deletes the history too when asked, and keeps none of the page", async () => {
    await openWorkspace([page("a"), page("b")], { a: "alpha words", b: "bee words" });
    await server.call("history_add", { path: ws, id: "a", blocks: ['{"id":"old"}'], title: "A", node: "{}", reason: "edit" });
    await shell.moveToBin("a");
    await shell.moveToBin("b");
    await shell.deleteForever("a", true);
    await shell.deleteForever("b", false);
    expect(await versions("a")).toEqual([]);
    expect((await deletedPages()).map((entry) => entry.page)).toEqual(["b"]);
    expect(await readPage("a")).toBe("");
  });

  it("still deletes when the history can't be written, and says so once", async () => {
    // A folder where the history file belongs: the host can neither open nor replace it.
    await openWorkspace([page("a"), page("b")], { a: "alpha words", b: "bee words" }, (dir) => mkdirSync(join(dir, ".fvhistory.db")));
    await shell.moveToBin("a");
    await shell.moveToBin("b");
    await shell.deleteForever("a");
    expect(shell.state.error).toMatch(/^Page history is unavailable: ./);
    shell.clearError();
    await shell.deleteForever("b");
    expect(shell.state.error).toBeNull();
    expect(await readPage("a")).toBe("");
    expect(await readPage("b")).toBe("");
    expect(shell.state.manifest?.trash).toBeUndefined();
  });
});

describe.skipIf(!serverBuilt)("restoring a page deleted for good", () => {
  it("recreates it at the top level with its id, node and words, takes it off the list and opens it", async () => {
    await openWorkspace(tree(), words);
    await shell.moveToBin("a");
    await shell.deleteForever("a");
    const [gone] = (await deletedPages()).filter((entry) => entry.page === "a");

    await shell.restoreDeleted(gone!);
    const restored = shell.state.manifest!.pages.at(-1);
    expect(restored).toEqual({ id: "a", title: "A", kind: "page", icon: "🌿", cover: "assets/sea.png", tags: ["trip"], children: [] });
    expect(await readPage("a")).toBe(content("alpha words"));
    expect((await server.call<Manifest>("open_workspace", { path: ws })).pages.map((node) => node.id)).toEqual(["b", "a"]);
    expect((await deletedPages()).map((entry) => entry.page).sort()).toEqual(["a1", "f1"]);
    // The restored page is the deleted version word for word: the mark goes, no copy is stored.
    expect((await versions("a")).map((entry) => entry.reason)).toEqual(["deleted"]);
    expect(shell.state.selectedId).toBe("a");
    expect(shell.state.initialContent).toEqual(JSON.parse(content("alpha words")));

    // A list answered before the restore offers it again: the tree keeps one node.
    await shell.restoreDeleted(gone!);
    expect(shell.state.manifest!.pages.filter((node) => node.id === "a")).toHaveLength(1);
  });

  it("shows why when the version can't be read, and leaves the tree alone", async () => {
    await openWorkspace([page("b")], { b: "bee words" });
    await shell.restoreDeleted({ page: "gone", version: "0000000000000000-1" });
    expect(shell.state.error).not.toBeNull();
    expect(shell.state.manifest!.pages.map((node) => node.id)).toEqual(["b"]);
  });
});
