import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "./App";
import { BacklinksPanel } from "./BacklinksPanel";
import { LAST_WORKSPACE_KEY, VIEW_STATE_PREFIX } from "./recentWorkspaces";
import { ShellController } from "./ShellController";
import { PlainPageEditor } from "./testing/PlainPageEditor";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { page } from "./testing/pageTree";

const PATH = "/home/ana/Notes";

const host = withWorkspaceHost();
afterEach(() => cleanup());

const titles = () => screen.queryAllByTestId("backlink-title").map((row) => row.textContent);
const text = (value: string) => ({ type: "text", text: value, styles: {} });
const linkTo = (pageId: string, label: string) => ({ type: "pageLink", props: { pageId, label } });
const paragraphOf = (...content: object[]) => JSON.stringify([{ type: "paragraph", content, children: [] }]);

describe("linked references", () => {
  async function openB() {
    const manifest: Manifest = {
      version: 1,
      pages: [page("a"), page("b"), page("c"), page("d")],
      trash: [{ node: page("t"), parentId: null, index: 0, deletedAt: 1 }],
    };
    const ws = host().add(PATH, manifest);
    ws.index.set("a", { title: "Alpha", text: "", links: ["b"] });
    ws.index.set("t", { title: "Binned", text: "", links: ["b"] });
    ws.index.set("d", { title: "", text: "", links: ["b"] });
    localStorage.setItem(LAST_WORKSPACE_KEY, PATH);
    localStorage.setItem(VIEW_STATE_PREFIX + PATH, JSON.stringify({ selectedId: "b" }));
    const controller = new ShellController();
    const root = document.getElementById("root")!;
    render(<App root={root} controller={controller} pageEditor={PlainPageEditor} />, { container: root });
    await screen.findByTestId("backlinks");
    return { ws, controller };
  }

  it("lists the linking pages less the bin, with the count, refreshed after a save, and opens one", async () => {
    const { ws, controller } = await openB();
    expect(titles()).toEqual(["Untitled", "Alpha"]);
    expect(screen.getByTestId("backlinks-count").textContent).toBe("2");
    expect(screen.getByTestId("backlinks").textContent).toContain("Linked references");
    ws.index.set("c", { title: "Cee", text: "", links: ["b"] });
    await act(() => controller.saverFor(PATH, "b")([]));
    await waitFor(() => expect(titles()).toEqual(["Untitled", "Alpha", "Cee"]));
    fireEvent.click(screen.getAllByTestId("backlink")[1]!);
    await waitFor(() => expect(controller.state).toMatchObject({ selectedId: "a", loaded: true }));
  });

  it("is not drawn when nothing links here", async () => {
    const { ws, controller } = await openB();
    ws.index.clear();
    await act(() => controller.saverFor(PATH, "b")([]));
    await waitFor(() => expect(screen.queryByTestId("backlinks")).toBeNull());
  });
});

describe("the panel alone", () => {
  it("keeps only the latest answer and draws nothing when the host fails", async () => {
    const ws = host().add(PATH, { version: 1, pages: [page("a"), page("b")] });
    ws.index.set("a", { title: "Alpha", text: "", links: ["b"] });
    const slow = deferred();
    let calls = 0;
    host().before.set("backlinks", async () => {
      if (++calls === 1) {
        await slow.promise;
        return { json: [{ id: "old", title: "Old", snippet: "" }] };
      }
    });
    const props = { workspacePath: PATH, pageId: "b", hiddenIds: new Set<string>(), onOpen: () => {} };
    const { rerender } = render(<BacklinksPanel {...props} refreshKey={0} />);
    rerender(<BacklinksPanel {...props} refreshKey={1} />);
    await waitFor(() => expect(titles()).toEqual(["Alpha"]));
    slow.resolve();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(titles()).toEqual(["Alpha"]);
    host().before.set("backlinks", () => ({ error: "database disk image is malformed" }));
    rerender(<BacklinksPanel {...props} refreshKey={2} />);
    await waitFor(() => expect(screen.queryByTestId("backlinks")).toBeNull());
  });
});

describe("the sentence that links", () => {
  it("shows under each linking page the sentence around its link, once per page, and the title alone where there is none", async () => {
    const ws = host().add(
      PATH,
      { version: 1, pages: [page("a"), page("b"), page("c"), page("d")] },
      {
        a: paragraphOf(text("Before that. The plan for "), linkTo("b", "Budget"), text(" is due in May. Later words.")),
        // The index still says c links here, but its file no longer does.
        c: paragraphOf(text("Nothing here.")),
      },
    );
    ws.index.set("a", { title: "Alpha", text: "", links: ["b"] });
    ws.index.set("c", { title: "Cee", text: "", links: ["b"] });
    const props = { workspacePath: PATH, pageId: "b", hiddenIds: new Set<string>(), onOpen: () => {} };
    const { rerender } = render(<BacklinksPanel {...props} refreshKey={0} />);
    const snippet = await screen.findByTestId("backlink-snippet");
    expect(snippet.textContent).toBe("The plan for Budget is due in May.");
    expect(snippet.querySelector("strong")?.textContent).toBe("Budget");
    expect(screen.getAllByTestId("backlink-snippet")).toHaveLength(1);
    expect(titles()).toEqual(["Alpha", "Cee"]);
    const reads = () => host().requests.filter((request) => request.command === "read_page").length;
    expect(reads()).toBe(2);
    // A save of the open page asks the index again, but reads no linking page twice.
    rerender(<BacklinksPanel {...props} refreshKey={1} />);
    await waitFor(() => expect(host().requests.filter((request) => request.command === "backlinks")).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(reads()).toBe(2);
    expect(screen.getByTestId("backlink-snippet").textContent).toBe("The plan for Budget is due in May.");
  });
});
