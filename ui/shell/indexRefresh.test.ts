import { beforeEach, describe, expect, it, vi } from "vitest";
import { setCurrentLanguage } from "../foundations/translate";
import { INDEX_RECHECK_MS } from "./ShellCore";
import { ShellController } from "./ShellController";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { page } from "./testing/pageTree";

const host = withWorkspaceHost();

let shell: ShellController;
beforeEach(() => {
  setCurrentLanguage("en");
  shell = new ShellController();
});

const text = (words: string) => ({ type: "text", text: words, styles: {} });
const doc = (...blocks: object[]) => JSON.stringify(blocks);
const heading = (words: string) => ({ type: "heading", props: { level: 1 }, content: [text(words)], children: [] });
const paragraph = (...content: object[]) => ({ type: "paragraph", content, children: [] });
const linkTo = (id: string) => ({ type: "pageLink", props: { pageId: id, label: id } });
const sent = () => host().requests.map((request) => `${request.command} ${String(request.args.id ?? "")}`.trim());

const tree = (): Manifest => ({
  version: 1,
  pages: [page("a", [], { title: "Alpha" }), { id: "f", title: "Folder", kind: "folder", children: [page("b", [], { title: "Bravo" })] }],
  trash: [{ node: page("binned", [], { title: "Binned" }), parentId: null, index: 2, deletedAt: 1 }],
});

/** A workspace whose page files changed (or arrived) without their index rows following. */
function driftedWorkspace() {
  const ws = host().add("/ws/drift", tree());
  ws.pages.set("a", doc(heading("Alpha renamed"), paragraph(text("apples "), linkTo("b"))));
  ws.pages.set("b", doc(paragraph(text("bananas"))));
  ws.pages.set("binned", doc(paragraph(text("bin words"))));
  ws.pages.set("orphan", doc(paragraph(text("no node"))));
  return ws;
}

describe("the background re-index", () => {
  it("indexes every stale page of the tree and the bin after opening, as a save would", async () => {
    const ws = driftedWorkspace();
    await shell.switchWorkspace("/ws/drift");
    await vi.waitFor(() => expect(ws.index.has("binned")).toBe(true));
    expect(ws.index.get("a")).toEqual({ title: "Alpha renamed", text: "Alpha renamed\napples b\n", links: ["b"] });
    expect(ws.index.get("b")).toEqual({ title: "Bravo", text: "bananas\n", links: [] });
    expect(ws.index.get("binned")).toEqual({ title: "Binned", text: "bin words\n", links: [] });
    expect(ws.index.has("orphan")).toBe(false);
    expect(ws.pages.get("a"), "page files are only read").toBe(doc(heading("Alpha renamed"), paragraph(text("apples "), linkTo("b"))));
    expect(shell.state.error).toBeNull();
  });

  it("lets a save queued meanwhile go before the remaining pages", async () => {
    const ws = driftedWorkspace();
    const firstIndexed = deferred();
    const release = deferred();
    host().before.set("index_page", async (args) => {
      if (args.id === "a") {
        firstIndexed.resolve();
        await release.promise;
      }
    });
    await shell.switchWorkspace("/ws/drift");
    await firstIndexed.promise;
    const saved = shell.saverFor("/ws/drift", "b")([paragraph(text("typed now")) as never]);
    release.resolve();
    await saved;
    await vi.waitFor(() => expect(ws.index.has("binned")).toBe(true));
    const order = sent().filter((line) => /^(save_page|index_page)/.test(line));
    expect(order).toEqual(["index_page a", "save_page b", "index_page b", "index_page binned"]);
    expect(ws.index.get("b")?.text, "the re-index never overwrites newer words").toBe("typed now\n");
  });

  it("shows one line when the index had to be rebuilt", async () => {
    const ws = host().add("/ws/drift", tree(), { a: doc(paragraph(text("apples"))) });
    ws.repaired = "file is not a database";
    await shell.switchWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.error).toBe(
      "The search index was damaged (file is not a database) and is being rebuilt from your pages; until then search may miss some of them.",
    );
    shell.clearError();
    await shell.openWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.error, "reported once").toBeNull();
  });

  it("says once that the index can't be opened, and again only after it could be", async () => {
    const ws = host().add("/ws/drift", tree(), { a: doc(paragraph(text("apples"))) });
    ws.unavailable = "the index is not a regular file";
    await shell.switchWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.path).toBe("/ws/drift");
    expect(shell.state.error).toBe(
      "The search index can't be opened (the index is not a regular file); search and linked references stay empty until it can.",
    );
    shell.clearError();
    await shell.openWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.error, "said once").toBeNull();

    ws.unavailable = null;
    await shell.openWorkspace("/ws/drift");
    await shell.whenSaved();
    ws.unavailable = "database is locked";
    await shell.openWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.error).toBe("The search index can't be opened (database is locked); search and linked references stay empty until it can.");
  });

  it("keeps the workspace usable when the check fails", async () => {
    host().add("/ws/drift", tree(), { a: doc(paragraph(text("apples"))) });
    host().before.set("check_index", () => ({ error: "database is locked" }));
    await shell.switchWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(shell.state.path).toBe("/ws/drift");
    expect(shell.state.error).toBeNull();
  });
});

describe("when the index is checked", () => {
  const checks = () =>
    host()
      .requests.filter((request) => request.command === "check_index")
      .map((request) => request.args.thorough);

  it("thoroughly after opening and after a failed search, cheaply a quiet while after saving", async () => {
    host().add("/ws/drift", tree(), { a: doc(paragraph(text("apples"))) });
    await shell.switchWorkspace("/ws/drift");
    await shell.whenSaved();
    expect(checks()).toEqual([true]);

    host().before.set("search_pages", () => ({ error: "database disk image is malformed" }));
    shell.setQuery("apples");
    await vi.waitFor(() => expect(checks()).toEqual([true, true]));
    await shell.whenSaved();

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await shell.saverFor("/ws/drift", "a")([paragraph(text("pears")) as never]);
      await shell.saverFor("/ws/drift", "a")([paragraph(text("plums")) as never]);
      vi.advanceTimersByTime(INDEX_RECHECK_MS - 1);
      expect(checks()).toHaveLength(2);
      vi.advanceTimersByTime(1);
    } finally {
      vi.useRealTimers();
    }
    await vi.waitFor(() => expect(checks()).toEqual([true, true, false]));
  });

  it("not after a search that a newer one superseded", async () => {
    host().add("/ws/drift", tree(), { a: doc(paragraph(text("apples"))) });
    await shell.switchWorkspace("/ws/drift");
    await shell.whenSaved();
    const older = deferred();
    host().before.set("search_pages", async (args) => {
      if (args.query === "app") {
        await older.promise;
        return { error: "superseded by a newer request" };
      }
    });
    shell.setQuery("app");
    await vi.waitFor(() => expect(host().requests.some((request) => request.args.query === "app")).toBe(true));
    shell.setQuery("apples");
    await vi.waitFor(() => expect(host().requests.some((request) => request.args.query === "apples")).toBe(true));
    older.resolve();
    await shell.whenSaved();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(checks()).toEqual([true]);
  });
});
