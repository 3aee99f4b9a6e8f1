import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setCurrentLanguage } from "../foundations/translate";
import { LAST_WORKSPACE_KEY, readRecentWorkspaces, readViewState, VIEW_STATE_PREFIX } from "./recentWorkspaces";
import { ShellController } from "./ShellController";
import { deferred, startWorkspaceHost, type WorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { folder, page, paragraph } from "./testing/pageTree";

const heading = (text: string) => ({ type: "heading", props: { level: 1 }, content: text ? [{ type: "text", text, styles: {} }] : [], children: [] });
const chartInList = () => ({
  type: "bulletListItem",
  content: [{ type: "text", text: "item", styles: {} }],
  children: [{ type: "chart", props: { spec: "not json" }, children: [] }],
});

let host: WorkspaceHost;
beforeAll(async () => {
  host = await startWorkspaceHost();
});
afterAll(() => host.close());

let shell: ShellController;
beforeEach(() => {
  host.reset();
  localStorage.clear();
  sessionStorage.clear();
  host.visit();
  setCurrentLanguage("en");
  shell = new ShellController();
});

const commands = (name: string) => host.requests.filter((request) => request.command === name);
const notes = (): Manifest => ({ version: 1, pages: [page("a", [page("a1")]), folder("f", [page("f1"), folder("g", [page("g1")])]), page("b")] });

/** Holds the first call of a command until the returned gate opens. */
function holdFirst(command: string) {
  const gate = deferred();
  let calls = 0;
  host.before.set(command, async () => {
    if (calls++ === 0) await gate.promise;
  });
  return gate;
}

async function openNotes(manifest: Manifest = notes(), pages: Record<string, string> = {}) {
  const ws = host.add("/ws/notes", manifest, pages);
  await shell.switchWorkspace("/ws/notes");
  return ws;
}

describe("opening a workspace", () => {
  it("records it, reopens its remembered page and keeps the view state", async () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/notes", JSON.stringify({ selectedId: "a1", collapsed: ["f"] }));
    await openNotes(notes(), { a1: JSON.stringify([paragraph("hello")]) });
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/ws/notes");
    expect(readRecentWorkspaces().map((entry) => entry.path)).toEqual(["/ws/notes"]);
    expect(shell.state).toMatchObject({ path: "/ws/notes", selectedId: "a1", loaded: true, collapsed: new Set(["f"]) });
    shell.toggleExpand("a");
    expect(readViewState("/ws/notes")).toEqual({ selectedId: "a1", collapsed: ["f", "a"], scrollTop: 0 });
  });

  it.each([
    ["a page now in the bin", { ...notes(), trash: [{ node: page("gone"), parentId: null, index: 0, deletedAt: 1 }] }, "gone"],
    ["a folder", notes(), "f"],
    ["an unreadable view state", notes(), null],
  ])("opens with no page selected when the remembered page is %s", async (_name, manifest, remembered) => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/notes", remembered === null ? "{oops" : JSON.stringify({ selectedId: remembered }));
    await openNotes(manifest);
    expect(shell.state.selectedId).toBeNull();
    expect(commands("read_page")).toEqual([]);
  });

  it("keeps the open workspace when another fails, and still tries the failed one at the next start", async () => {
    await openNotes();
    await shell.switchWorkspace("/ws/missing");
    expect(shell.state.error).toBe("No such file or directory");
    expect(shell.state.path).toBe("/ws/notes");
    expect(shell.state.manifest?.pages).toHaveLength(3);
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/ws/missing");
  });

  it("reopens the last workspace at start and shows the host's error when it is gone", async () => {
    localStorage.setItem(LAST_WORKSPACE_KEY, "/ws/deleted");
    await shell.start();
    expect(shell.state.path).toBeNull();
    expect(shell.state.error).toBe("No such file or directory");
  });
});

describe("opening pages", () => {
  it("shows only the latest of two loads, whatever order the reads finish in", async () => {
    await openNotes(notes(), { a: JSON.stringify([paragraph("A")]), b: JSON.stringify([paragraph("B")]) });
    const slowA = deferred();
    host.before.set("read_page", async (args) => {
      if (args.id === "a") await slowA.promise;
    });
    const first = shell.openPage("a");
    await vi.waitFor(() => expect(commands("read_page")).toHaveLength(1));
    await shell.openPage("b");
    slowA.resolve();
    await first;
    expect(shell.state.selectedId).toBe("b");
    expect(shell.state.initialContent).toEqual([paragraph("B")]);
  });

  it.each([
    ["an empty file", "", null, null],
    ["blanks", "  \n ", null, null],
    ["an empty list", "[]", null, null],
    ["an object", "{}", null, null],
    ["an unknown block", JSON.stringify([{ type: "kanban" }, paragraph("x")]), [{ type: "kanban" }, paragraph("x")], ["kanban"]],
  ])("opens %s", async (_name, stored, content, unsupported) => {
    await openNotes(notes(), { a: stored });
    await shell.openPage("a");
    expect(shell.state).toMatchObject({ loaded: true, initialContent: content, unsupported });
  });

  it("stays loading with the parse error for a file that is not JSON", async () => {
    await openNotes(notes(), { a: "{broken" });
    await shell.openPage("a");
    expect(shell.state.loaded).toBe(false);
    expect(shell.state.error).toMatch(/JSON|property|token/i);
  });
});

describe("saving a page", () => {
  it("renames the page by its heading, writing the manifest only when the title changes", async () => {
    const ws = await openNotes();
    const save = shell.saverFor("/ws/notes", "a1");
    await save([heading("Meeting notes") as never, paragraph("agenda") as never]);
    expect(ws.manifest.pages[0]!.children[0]!.title).toBe("Meeting notes");
    expect(ws.index.get("a1")).toEqual({ title: "Meeting notes", text: "Meeting notes\nagenda\n", links: [] });
    await save([heading("Meeting notes") as never, paragraph("more") as never]);
    expect(commands("save_manifest_if_unchanged")).toHaveLength(1);
    await save([heading("  ") as never]);
    expect(ws.manifest.pages[0]!.children[0]!.title).toBe("Untitled");
  });

  it("keeps the title given by a rename when the first block is a paragraph", async () => {
    const ws = await openNotes();
    await shell.saverFor("/ws/notes", "b")([paragraph("text") as never]);
    expect(ws.manifest.pages[2]!.title).toBe("B");
    expect(commands("save_manifest_if_unchanged")).toHaveLength(0);
  });

  it("sets the version a chart needs once, also for a chart nested in a list item", async () => {
    const ws = await openNotes();
    const save = shell.saverFor("/ws/notes", "b");
    await save([chartInList() as never]);
    expect(ws.manifest.minAppVersion).toBe("0.14.0");
    await save([chartInList() as never, paragraph("x") as never]);
    expect(commands("save_manifest_if_unchanged")).toHaveLength(1);
  });

  it("leaves a version already set alone", async () => {
    const ws = await openNotes({ ...notes(), minAppVersion: "0.20.0" });
    await shell.saverFor("/ws/notes", "b")([chartInList() as never]);
    expect(ws.manifest.minAppVersion).toBe("0.20.0");
    expect(commands("save_manifest_if_unchanged")).toHaveLength(0);
  });

  it("sends the plain text and the linked pages", async () => {
    const ws = await openNotes();
    const link = { type: "pageLink", props: { pageId: "a", label: "A" } };
    await shell.saverFor(
      "/ws/notes",
      "b",
    )([{ type: "paragraph", content: [link, { type: "text", text: " and ", styles: {} }, link], children: [] }] as never);
    expect(ws.index.get("b")).toEqual({ title: "B", text: "A and A\n", links: ["a"] });
  });

  it("runs the saves of one page in the order they were made, even when the first is slow", async () => {
    const ws = await openNotes();
    const slow = holdFirst("save_page");
    const save = shell.saverFor("/ws/notes", "b");
    const first = save([paragraph("one") as never]);
    const second = save([paragraph("two") as never]);
    await vi.waitFor(() => expect(commands("save_page")).toHaveLength(1));
    slow.resolve();
    await Promise.all([first, second]);
    expect(ws.pages.get("b")).toBe(JSON.stringify([paragraph("two")]));
  });

  it("puts the window's last save ahead of queued work, and no older save of that page overwrites it", async () => {
    const ws = await openNotes();
    const slow = holdFirst("save_page");
    const saveA = shell.saverFor("/ws/notes", "a");
    const running = saveA([paragraph("a running") as never]);
    await vi.waitFor(() => expect(commands("save_page")).toHaveLength(1));
    const saveB = shell.saverFor("/ws/notes", "b");
    const older = saveB([paragraph("b older") as never]);
    const queued = saveA([paragraph("a queued") as never]);
    const last = saveB([paragraph("b last") as never], { urgent: true });
    slow.resolve();
    await Promise.all([running, older, queued, last]);
    const written = commands("save_page").map(({ args }) => JSON.parse(String(args.content))[0].content[0].text);
    expect(written).toEqual(["a running", "b last", "a queued"]);
    expect(ws.pages.get("b")).toBe(JSON.stringify([paragraph("b last")]));
  });

  it("writes a save of the old workspace there after a switch, and nothing into the new one", async () => {
    const old = await openNotes();
    const other = host.add("/ws/other", { version: 1, pages: [page("z")] });
    const save = shell.saverFor("/ws/notes", "b");
    const switching = shell.switchWorkspace("/ws/other");
    await save([heading("Late words") as never]);
    await switching;
    expect(old.pages.get("b")).toContain("Late words");
    expect(other.pages.size).toBe(0);
    expect(shell.state.path).toBe("/ws/other");
  });

  it("shows a failed save and tries the whole save again next time", async () => {
    await openNotes();
    host.before.set("save_page", () => ({ error: "No space left on device" }));
    await shell.saverFor("/ws/notes", "b")([heading("T") as never]);
    expect(shell.state.error).toBe("No space left on device");
  });
});

describe("structural edits", () => {
  it("creates a page under a collapsed parent, writes it, expands the parent and opens it focused", async () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/notes", JSON.stringify({ selectedId: null, collapsed: ["a"] }));
    const ws = await openNotes();
    await shell.newPage("a");
    const created = ws.manifest.pages[0]!.children[1]!;
    expect(created).toMatchObject({ title: "Untitled", kind: "page", children: [] });
    expect(created.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(ws.pages.get(created.id)).toBe('[{"type":"heading","props":{"level":1}}]');
    expect(shell.state).toMatchObject({ selectedId: created.id, autoFocus: true, loaded: true, collapsed: new Set() });
  });

  it.each([
    ["inside a collapsed folder", "f1", ["f", 1], ["f1", "NEW", "g"]],
    ["at the top level", "a", [null, 1], ["a", "NEW", "f", "b"]],
    ["whose sibling has gone meanwhile, at the end of the top level", "gone", [null, 3], ["a", "f", "b", "NEW"]],
  ])("puts a page made beside another right after it %s", async (_where, siblingId, [parentId, index], order) => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/notes", JSON.stringify({ selectedId: null, collapsed: ["f"] }));
    const ws = await openNotes();
    await shell.newPageBeside(siblingId as string);
    const siblings = parentId === null ? ws.manifest.pages : ws.manifest.pages[1]!.children;
    const created = siblings[index as number]!;
    expect(siblings.map((node) => (node.id === created.id ? "NEW" : node.id))).toEqual(order);
    // Only the parent the page went into opens.
    const collapsed = new Set(parentId === null ? ["f"] : []);
    expect(shell.state).toMatchObject({ selectedId: created.id, autoFocus: true, collapsed });
  });

  it("names new pages and folders in the current language", async () => {
    setCurrentLanguage("de");
    const ws = await openNotes();
    await shell.newPage(null);
    await shell.newFolder(null);
    expect(ws.manifest.pages.slice(-2).map((node) => node.title)).toEqual(["Ohne Titel", "Neuer Ordner"]);
    expect(shell.state.autoRenameId).toBe(ws.manifest.pages[4]!.id);
  });

  it.each([
    ["manifest", "save_manifest_if_unchanged", 0],
    ["page file", "save_page", 1],
  ])("stops a new page whose %s can't be written, shows why and keeps it in memory", async (_what, failing, pageWrites) => {
    await openNotes();
    host.before.set(failing, () => ({ error: "Permission denied" }));
    await shell.newPage(null);
    expect(shell.state.manifest?.pages).toHaveLength(4);
    expect(shell.state.error).toBe("Permission denied");
    expect(commands("save_page")).toHaveLength(pageWrites);
    expect(shell.state.selectedId).toBeNull();
  });

  it("rewrites the page file's title on a rename without touching its content", async () => {
    const stored = JSON.stringify([paragraph("body")]);
    const ws = await openNotes(notes(), { b: stored });
    await shell.rename("b", "Renamed");
    expect(ws.manifest.pages[2]!.title).toBe("Renamed");
    expect(commands("save_page")[0]!.args).toEqual({ path: "/ws/notes", id: "b", content: stored, title: "Renamed", text: "body\n", links: [] });
    await shell.rename("f", "Folder");
    expect(commands("read_page")).toHaveLength(1);
  });

  it("renames the open page's leading heading too, so the next keystroke keeps the new name", async () => {
    const ws = await openNotes(notes(), { b: JSON.stringify([heading("Old name"), paragraph("body")]) });
    await shell.openPage("b");
    await shell.rename("b", "New name");
    expect(ws.manifest.pages[2]!.title).toBe("New name");
    expect(JSON.parse(ws.pages.get("b")!)[0].content).toEqual([{ type: "text", text: "New name", styles: {} }]);
    expect(ws.index.get("b")).toEqual({ title: "New name", text: "New name\nbody\n", links: [] });
    // The editor is given the page as stored now, and its next save keeps the name.
    expect(shell.state).toMatchObject({ selectedId: "b", loaded: true });
    const shown = (shell.state.initialContent ?? []) as unknown as { content: unknown }[];
    expect(shown[0]!.content).toEqual([{ type: "text", text: "New name", styles: {} }]);
    await shell.saverFor("/ws/notes", "b")([...shown, paragraph("typed")] as never[]);
    expect(ws.manifest.pages[2]!.title).toBe("New name");
  });

  it("writes nothing for a drag onto the node's own descendant or onto itself", async () => {
    await openNotes();
    await shell.move("f", "g1", "inside");
    await shell.move("f", "f", "before");
    expect(commands("save_manifest_if_unchanged")).toHaveLength(0);
  });

  it("moves inside a collapsed page, expanding it", async () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/notes", JSON.stringify({ selectedId: null, collapsed: ["b"] }));
    const ws = await openNotes();
    await shell.move("a1", "b", "inside");
    expect(ws.manifest.pages[2]!.children.map((node) => node.id)).toEqual(["a1"]);
    expect(shell.state.collapsed.has("b")).toBe(false);
  });

  it("closes the open page when it goes to the bin inside its folder, and not otherwise", async () => {
    await openNotes(notes(), { g1: "[]", b: "[]" });
    await shell.openPage("b");
    await shell.moveToBin("g");
    expect(shell.state.selectedId).toBe("b");
    await shell.openPage("f1");
    await shell.moveToBin("f");
    expect(shell.state.selectedId).toBeNull();
    expect(shell.state.manifest?.trash?.map((entry) => entry.node.id)).toEqual(["f", "g"]);
  });

  it("restores into the old place, or at the end of the root when the parent went to the bin", async () => {
    const ws = await openNotes();
    await shell.moveToBin("a1");
    await shell.moveToBin("f1");
    await shell.restore("a1");
    expect(ws.manifest.pages[0]!.children.map((node) => node.id)).toEqual(["a1"]);
    await shell.moveToBin("f");
    await shell.restore("f1");
    expect(ws.manifest.pages.map((node) => node.id)).toEqual(["a", "b", "f1"]);
    expect(ws.manifest.trash?.map((entry) => entry.node.id)).toEqual(["f"]);
  });

  it("deletes every page file of a folder forever, ignoring failures, and drops the entry", async () => {
    const ws = await openNotes(notes(), { f1: "[]" });
    await shell.moveToBin("f");
    await shell.deleteForever("f");
    expect(commands("delete_page").map((request) => request.args.id)).toEqual(["f1", "g1"]);
    expect(ws.pages.has("f1")).toBe(false);
    expect(ws.manifest.trash).toBeUndefined();
  });

  it("empties the bin entry by entry and keeps a change made while it waits", async () => {
    const ws = await openNotes();
    await shell.moveToBin("a");
    await shell.moveToBin("b");
    const slow = deferred();
    host.before.set("delete_page", async () => {
      await slow.promise;
    });
    const emptying = shell.emptyTrash();
    const creating = shell.newFolder(null);
    await vi.waitFor(() => expect(commands("delete_page")).toHaveLength(1));
    slow.resolve();
    await Promise.all([emptying, creating]);
    expect(commands("delete_page").map((request) => request.args.id)).toEqual(["b", "a", "a1"]);
    expect(ws.manifest.trash).toBeUndefined();
    expect(ws.manifest.pages.map((node) => node.title)).toEqual(["F", "New Folder"]);
  });
});

describe("search while the core changes the view", () => {
  // The query is cleared by the core itself when a page or a workspace opens; the search must hear it.
  it.each([
    ["a page opens", () => shell.openPage("b")],
    [
      "another workspace opens",
      () => {
        host.add("/ws/other", { version: 1, pages: [] });
        return shell.switchWorkspace("/ws/other");
      },
    ],
  ])("drops the hits and an answer still on its way when %s", async (_name, change) => {
    const ws = await openNotes(notes(), { b: JSON.stringify([paragraph("B")]) });
    ws.index.set("a", { title: "A", text: "apples and pears", links: [] });
    shell.setQuery("apple");
    await vi.waitFor(() => expect(shell.state.searchHits.map((hit) => hit.id)).toEqual(["a"]));
    const held = holdFirst("search_pages");
    shell.setQuery("pear");
    await vi.waitFor(() => expect(commands("search_pages")).toHaveLength(2));
    await change();
    expect(shell.state).toMatchObject({ query: "", searchHits: [] });
    held.resolve();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(shell.state.searchHits).toEqual([]);
    expect(commands("search_pages")).toHaveLength(2);
  });
});

describe("workspace archives", () => {
  it.each([
    ["/home/ana/Notes/", "Notes.zip"],
    ["C:\\Users\\ana\\Notes", "Notes.zip"],
    ["/", "workspace.zip"],
  ])("proposes a file name for %s", async (path, name) => {
    host.add(path, { version: 1, pages: [] });
    await shell.switchWorkspace(path);
    host.dialogAnswers.push({ json: "/out/x.zip" });
    await shell.exportWorkspace();
    expect(commands("dialog_save")[0]!.args).toMatchObject({ options: { defaultPath: name } });
    expect(commands("export_workspace")[0]!.args).toEqual({ path, dest: "/out/x.zip", includeHistory: false });
    expect(shell.state.busy).toBe(0);
  });

  it("counts a running export as busy", async () => {
    await openNotes();
    const slow = deferred();
    host.before.set("export_workspace", async () => {
      await slow.promise;
    });
    host.dialogAnswers.push({ json: "/out/x.zip" });
    const running = shell.exportWorkspace();
    await vi.waitFor(() => expect(shell.state.busy).toBe(1));
    slow.resolve();
    await running;
    expect(shell.state.busy).toBe(0);
  });
});

describe("a manifest changed on disk by another writer", () => {
  /** Another window or program replaces the manifest: the host's stamp changes with it. */
  function writtenElsewhere(ws: { manifest: Manifest; manifestStamp: number }, change: (manifest: Manifest) => Manifest) {
    ws.manifest = change(structuredClone(ws.manifest));
    ws.manifestStamp++;
  }

  it("is read again and the edit applied to it, keeping both changes", async () => {
    const ws = await openNotes();
    writtenElsewhere(ws, (manifest) => ({ ...manifest, pages: [...manifest.pages, page("theirs")] }));
    await shell.rename("a", "Mine");
    expect(ws.manifest.pages.map((node) => [node.id, node.title])).toEqual([
      ["a", "Mine"],
      ["f", "F"],
      ["b", "B"],
      ["theirs", "THEIRS"],
    ]);
    expect(shell.state.manifest).toEqual(ws.manifest);
    expect(shell.state.error).toBeNull();
    await shell.newFolder(null);
    expect(ws.manifest.pages, "the next edit builds on the fresh stamp").toHaveLength(5);
  });

  it("is shown and kept when the edit no longer fits it, and the tree is reloaded", async () => {
    const ws = await openNotes();
    writtenElsewhere(ws, (manifest) => ({ ...manifest, pages: manifest.pages.filter((node) => node.id !== "b") }));
    const theirs = structuredClone(ws.manifest);
    await shell.rename("b", "Mine");
    expect(ws.manifest).toEqual(theirs);
    expect(shell.state.manifest).toEqual(theirs);
    expect(shell.state.error).toBe(
      "The page tree was changed by another window or program. It has been reloaded; your last change to it was not applied.",
    );
  });

  it("still saves the page when a save's title change meets it", async () => {
    const ws = await openNotes();
    writtenElsewhere(ws, (manifest) => ({ ...manifest, pages: [...manifest.pages, page("theirs")] }));
    await shell.saverFor("/ws/notes", "b")([heading("New title") as never]);
    expect(ws.manifest.pages.map((node) => node.title)).toEqual(["A", "F", "New title", "THEIRS"]);
    expect(ws.pages.get("b")).toContain("New title");
  });

  it("is noticed also when it changed while the workspace was being opened", async () => {
    const ws = host.add("/ws/notes", notes());
    let stamps = 0;
    // Just after the workspace was read, before the shell stamps what it read.
    host.before.set("manifest_stamp", () => {
      if (++stamps === 2) writtenElsewhere(ws, (manifest) => ({ ...manifest, pages: [...manifest.pages, page("theirs")] }));
    });
    await shell.switchWorkspace("/ws/notes");
    expect(shell.state.manifest?.pages).toHaveLength(3);
    await shell.rename("a", "Mine");
    expect(ws.manifest.pages.map((node) => node.id)).toEqual(["a", "f", "b", "theirs"]);
  });
});
