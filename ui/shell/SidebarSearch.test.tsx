import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./recentWorkspaces";
import { SEARCH_DELAY_MS } from "./search";
import { ShellController } from "./ShellController";
import { PlainPageEditor } from "./testing/PlainPageEditor";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { page } from "./testing/pageTree";

const notes = (): Manifest => ({
  version: 1,
  pages: [
    page("a", [], { tags: ["draft"] }),
    { id: "f", title: "F", kind: "folder", tags: ["draft"], children: [page("f1", [], { tags: ["Ideas"] })] },
    page("b"),
  ],
  trash: [{ node: page("t"), parentId: null, index: 0, deletedAt: 1 }],
});

const host = withWorkspaceHost();
afterEach(() => cleanup());

const searches = () => host().requests.filter((request) => request.command === "search_pages");
const field = () => screen.getByTestId("search-field") as HTMLInputElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let controller: ShellController;

async function startWithNotes(manifest = notes()) {
  controller = new ShellController();
  const ws = host().add("/home/ana/Notes", manifest);
  for (const [id, text] of [
    ["a", "alpha notes about apples"],
    ["b", "bravo apple pie"],
    ["t", "binned apple core"],
    ["f1", "fresh ideas"],
  ] as const) {
    ws.index.set(id, { title: id.toUpperCase(), text, links: [] });
  }
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} controller={controller} pageEditor={PlainPageEditor} />, { container: root });
  await screen.findByTestId("page-count");
  return ws;
}

describe("the search box", () => {
  it("sends one search for a burst of typing, the query as typed, and shows the hits less the bin", async () => {
    await startWithNotes();
    type("a");
    type("ap");
    type(" app");
    await screen.findByTestId("search-results");
    expect(searches().map((request) => request.args)).toEqual([{ path: "/home/ana/Notes", query: " app" }]);
    expect(screen.queryByTestId("tree-title")).toBeNull();
    const hits = screen.getAllByTestId("search-hit");
    expect(hits.map((hit) => hit.querySelector(".fv-search-title")!.textContent)).toEqual(["A", "B"]);
    // The host's brackets become highlighting; the text reads without them.
    const snippet = screen.getAllByTestId("search-snippet")[1]!;
    expect(snippet.textContent).toBe("bravo apple pie");
    expect(snippet.querySelector("mark")!.textContent).toBe("apple");
  });

  it.each([
    ["one page", 1, "1 page"],
    ["a few pages", 3, "3 pages"],
    ["as many as the host returns at most", 50, "50+ pages"],
    ["more than the host returns", 70, "50+ pages"],
  ])("counts the pages that matched: %s", async (_name, count, expected) => {
    const ws = await startWithNotes();
    for (let index = 0; index < count; index++) ws.index.set(`m${index}`, { title: `M${index}`, text: "mango", links: [] });
    type("mango");
    expect((await screen.findByTestId("search-count")).textContent).toBe(expected);
    expect(screen.getAllByTestId("search-hit")).toHaveLength(Math.min(count, 50));
  });

  it("shows the tree at once for a query of spaces and sends nothing", async () => {
    await startWithNotes();
    type("   ");
    await sleep(SEARCH_DELAY_MS + 50);
    expect(searches()).toHaveLength(0);
    expect(screen.getAllByTestId("tree-title").length).toBeGreaterThan(0);
    expect(screen.getByTestId("search-clear")).toBeTruthy();
  });

  it("says No matches when every hit is in the bin or nothing matches", async () => {
    await startWithNotes();
    type("core");
    await waitFor(() => expect(searches()).toHaveLength(1));
    expect((await screen.findByTestId("search-empty")).textContent).toBe("No matches");
  });

  it("says it is searching until the answer is in, and No matches only for a finished search", async () => {
    await startWithNotes();
    const slow = deferred();
    host().before.set("search_pages", async (args) => {
      if (args.query === "nothing here" || args.query === "bravo") await slow.promise;
    });
    const pending = () => screen.queryByTestId("search-pending")?.textContent;
    type("nothing here");
    // Both while the typing pause runs and while the host is busy answering.
    expect(pending()).toBe("Searching…");
    expect(screen.queryByTestId("search-empty")).toBeNull();
    await waitFor(() => expect(searches()).toHaveLength(1));
    await sleep(50);
    expect(pending()).toBe("Searching…");
    expect(screen.queryByTestId("search-empty")).toBeNull();
    slow.resolve();
    expect((await screen.findByTestId("search-empty")).textContent).toBe("No matches");
    expect(pending()).toBeUndefined();
    // Hits already shown stay while a newer query runs; their count gives way to the notice.
    host().before.delete("search_pages");
    type("apple");
    await screen.findByTestId("search-count");
    const later = deferred();
    host().before.set("search_pages", () => later.promise);
    type("apples");
    expect(pending()).toBe("Searching…");
    expect(screen.getAllByTestId("search-hit")).toHaveLength(2);
    expect(screen.queryByTestId("search-count")).toBeNull();
    later.resolve();
    await waitFor(() => expect(screen.getByTestId("search-count").textContent).toBe("1 page"));
    expect(pending()).toBeUndefined();
  });

  it("stops saying it is searching when the query is emptied before the answer", async () => {
    await startWithNotes();
    const slow = deferred();
    host().before.set("search_pages", () => slow.promise);
    type("apple");
    await waitFor(() => expect(searches()).toHaveLength(1));
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(screen.queryByTestId("search-pending")).toBeNull();
    slow.resolve();
    await sleep(20);
    type("b");
    expect(screen.getByTestId("search-pending")).toBeTruthy();
    type("");
    expect(screen.queryByTestId("search-pending")).toBeNull();
    expect(screen.getAllByTestId("tree-title").length).toBeGreaterThan(0);
  });

  it("hides a hit as soon as its page goes to the bin", async () => {
    await startWithNotes();
    type("bravo");
    await screen.findByTestId("search-hit");
    await act(() => controller.moveToBin("b"));
    expect(screen.getByTestId("search-empty").textContent).toBe("No matches");
  });

  it("shows only the answer to the latest search, whatever order the answers come in", async () => {
    await startWithNotes();
    const first = deferred();
    host().before.set("search_pages", async (args) => {
      if (args.query === "alpha") await first.promise;
    });
    type("alpha");
    await waitFor(() => expect(searches()).toHaveLength(1));
    type("bravo");
    await waitFor(() => expect(searches()).toHaveLength(2));
    await waitFor(() => expect(screen.getAllByTestId("search-hit").map((hit) => hit.textContent)).toEqual(["Bbravo apple pie"]));
    first.resolve();
    await sleep(50);
    expect(screen.getAllByTestId("search-hit").map((hit) => hit.textContent)).toEqual(["Bbravo apple pie"]);
  });

  it("logs a failed search and shows no results, without an error bar", async () => {
    await startWithNotes();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    host().before.set("search_pages", () => ({ error: "database is locked" }));
    type("apple");
    await waitFor(() => expect(log).toHaveBeenCalledWith("search failed", "database is locked"));
    expect(screen.getByTestId("search-empty")).toBeTruthy();
    expect(screen.queryByTestId("error-bar")).toBeNull();
    log.mockRestore();
  });

  it("opens a hit and empties the query; Escape and the clear button empty it too", async () => {
    await startWithNotes();
    type("bravo");
    fireEvent.click(await screen.findByTestId("search-hit"));
    await screen.findByTestId("page-column");
    expect(field().value).toBe("");
    expect(screen.getAllByTestId("tree-title").length).toBeGreaterThan(0);
    type("x");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(field().value).toBe("");
    type("x");
    fireEvent.click(screen.getByTestId("search-clear"));
    expect(field().value).toBe("");
    expect(screen.queryByTestId("search-clear")).toBeNull();
  });
});

describe("the tag view", () => {
  const pill = (tag: string) => screen.getAllByRole("button").find((button) => button.textContent?.startsWith(`#${tag} `))!;

  it("lists the pages and folders carrying the tag in tree order, acting like tree rows", async () => {
    await startWithNotes();
    fireEvent.click(pill("draft"));
    expect(screen.getByTestId("tag-view-tag").textContent).toBe("draft");
    const rows = () => screen.getAllByTestId("tag-view-row");
    expect(rows().map((row) => row.textContent)).toEqual(["A", "F"]);
    fireEvent.click(rows()[1]!);
    expect(screen.getByTestId("tag-view")).toBeTruthy();
    fireEvent.click(rows()[0]!);
    await screen.findByTestId("page-column");
    // Opening a page keeps the tag view.
    expect(screen.getByTestId("tag-view")).toBeTruthy();
    fireEvent.click(screen.getByTestId("tag-view-clear"));
    expect(screen.queryByTestId("tag-view")).toBeNull();
  });

  it("folds a folder from the tag view like a click on its tree row", async () => {
    await startWithNotes();
    expect(screen.getAllByTestId("tree-title").map((title) => title.textContent)).toContain("F1");
    fireEvent.click(pill("draft"));
    fireEvent.click(screen.getAllByTestId("tag-view-row")[1]!);
    fireEvent.click(screen.getByTestId("tag-view-clear"));
    expect(screen.getAllByTestId("tree-title").map((title) => title.textContent)).not.toContain("F1");
  });

  it("and the query exclude each other", async () => {
    await startWithNotes();
    type("apple");
    fireEvent.click(pill("Ideas"));
    expect(field().value).toBe("");
    expect(screen.getByTestId("tag-view")).toBeTruthy();
    type("   ");
    expect(screen.getByTestId("tag-view")).toBeTruthy();
    type("fresh");
    expect(screen.queryByTestId("tag-view")).toBeNull();
    await screen.findByTestId("search-hit");
    act(() => fireEvent.click(screen.getByTestId("search-clear")));
    expect(screen.queryByTestId("tag-view")).toBeNull();
  });
});
