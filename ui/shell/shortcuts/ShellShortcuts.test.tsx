import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { closeContextMenu } from "../../foundations/ContextMenu";
import { App } from "../App";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { PlainPageEditor } from "../testing/PlainPageEditor";
import { withWorkspaceHost } from "../testing/workspaceHost";
import type { Manifest } from "../tree";
import { RECENT_PAGES_PREFIX } from "../quickSwitcher/recentPages";
import { page } from "../testing/pageTree";

const notes = (): Manifest => ({
  version: 1,
  pages: [
    page("a", [page("a1", [], { title: "Meeting notes" })], { title: "Alpha" }),
    { id: "f", title: "Folder", kind: "folder", children: [page("f1", [], { title: "Roadmap" })] },
    page("b", [], { title: "Notebook" }),
  ],
  trash: [{ node: page("t", [], { title: "Binned notes" }), parentId: null, index: 0, deletedAt: 1 }],
});

const host = withWorkspaceHost();

afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
});

async function startWithNotes() {
  const ws = host().add("/home/ana/Notes", notes());
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PlainPageEditor} />, { container: root });
  await screen.findByTestId("page-count");
  return { ws, root };
}

const key = (target: Element | Window, key: string, options: KeyboardEventInit = {}) =>
  fireEvent.keyDown(target, { key, code: options.code ?? "", ctrlKey: true, ...options });
const rows = () => screen.queryAllByTestId("switcher-row").map((row) => row.getAttribute("data-id"));
const openRow = (id: string) => fireEvent.click(document.querySelector(`[data-testid="tree-row"][data-id="${id}"]`)!);

describe("the quick switcher", () => {
  it("opens on Control+P, lists recent pages first, finds by part of a title and opens the chosen one with Enter", async () => {
    await startWithNotes();
    openRow("f1");
    await waitFor(() => expect(document.title).toBe("Roadmap — Notes — Folvane Docs"));
    key(window, "p");
    const field = await screen.findByTestId("switcher-field");
    expect(document.activeElement).toBe(field);
    expect(rows()).toEqual(["f1", "a", "a1", "b"]);
    fireEvent.change(field, { target: { value: "note" } });
    // Binned pages are never offered.
    expect(rows()).toEqual(["b", "a1"]);
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.queryByTestId("switcher-field")).toBeNull();
    await waitFor(() => expect(document.title).toBe("Meeting notes — Notes — Folvane Docs"));
    expect(JSON.parse(localStorage.getItem(`${RECENT_PAGES_PREFIX}/home/ana/Notes`)!)).toEqual(["a1", "f1"]);
  });

  it("closes on Escape and on Control+K again, and says when nothing matches", async () => {
    await startWithNotes();
    key(window, "k");
    const field = await screen.findByTestId("switcher-field");
    fireEvent.change(field, { target: { value: "zzz" } });
    expect(screen.getByTestId("switcher-empty").textContent).toBe("No page matches");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByTestId("switcher-field")).toBeNull();
    key(window, "k");
    key(await screen.findByTestId("switcher-field"), "k");
    expect(screen.queryByTestId("switcher-field")).toBeNull();
  });
});

describe("the shell's keys", () => {
  it("makes a new page right after the open one with Control+N", async () => {
    const { ws } = await startWithNotes();
    openRow("a1");
    await waitFor(() => expect(document.title).toBe("Meeting notes — Notes — Folvane Docs"));
    key(window, "n");
    await waitFor(() => expect(ws.manifest.pages[0]!.children).toHaveLength(2));
    expect(ws.manifest.pages[0]!.children[0]!.id).toBe("a1");
    await waitFor(() => expect(document.title).toBe("Untitled — Notes — Folvane Docs"));
  });

  it("zooms, folds the sidebar, focuses the search and shows the sheet, and leaves keys the editor took alone", async () => {
    const { root } = await startWithNotes();
    key(window, "=", { code: "Equal" });
    key(window, "=", { code: "Equal" });
    expect(root.style.getPropertyValue("--zoom")).toBe("1.2");
    key(window, "-", { code: "Minus" });
    expect(root.style.getPropertyValue("--zoom")).toBe("1.1");
    key(window, "0", { code: "Digit0" });
    expect(root.style.getPropertyValue("--zoom")).toBe("1");

    key(window, "\\", { code: "Backslash" });
    expect(screen.queryByTestId("search-field")).toBeNull();
    key(window, "F", { code: "KeyF", shiftKey: true });
    expect(document.activeElement).toBe(screen.getByTestId("search-field"));

    key(window, "/", { code: "Slash" });
    expect((await screen.findByTestId("shortcuts-sheet")).textContent).toContain("Go to a page by its title");
    fireEvent.keyDown(screen.getByTestId("shortcuts-sheet"), { key: "Escape" });
    expect(screen.queryByTestId("shortcuts-sheet")).toBeNull();

    const taken = new KeyboardEvent("keydown", { key: "p", ctrlKey: true, bubbles: true, cancelable: true });
    taken.preventDefault();
    act(() => void document.body.dispatchEvent(taken));
    expect(screen.queryByTestId("switcher-field")).toBeNull();
  });

  it.each([
    [
      "a confirmation",
      async () => {
        fireEvent.click(screen.getByTestId("bin-toggle"));
        fireEvent.click(await screen.findByTestId("bin-empty"));
        return screen.findByTestId("confirm-overlay");
      },
    ],
    [
      // Drawn like the quick switcher, but a dialog of its own.
      "Move to",
      async () => {
        fireEvent.contextMenu(document.querySelector('[data-testid="tree-row"][data-id="b"]')!);
        fireEvent.click(await screen.findByTestId("menu-move-to"));
        return screen.findByTestId("move-to-field");
      },
    ],
  ])("leaves the keys to %s while it is open", async (_, openDialog) => {
    await startWithNotes();
    const inside = await openDialog();
    key(window, "p");
    key(inside, "p");
    expect(screen.queryByTestId("switcher-field")).toBeNull();
  });
});

describe("the zoom keys", () => {
  it("zoom while the settings dialog is open, and its slider shows the new zoom", async () => {
    const { root } = await startWithNotes();
    fireEvent.click(screen.getAllByTitle("Settings")[0]!);
    const slider = (await screen.findByTestId("setting-zoom")) as HTMLInputElement;
    key(slider, "=", { code: "Equal" });
    expect(root.style.getPropertyValue("--zoom")).toBe("1.1");
    expect(slider.value).toBe("110");
    key(slider, "0", { code: "Digit0" });
    expect(root.style.getPropertyValue("--zoom")).toBe("1");
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
  });
});

describe("the top bar's menus", () => {
  it.each([["file"], ["view"]])("close the %s menu on Escape", async (name) => {
    await startWithNotes();
    fireEvent.click(screen.getByTestId(`topbar-${name}`));
    expect(screen.getByTestId(`${name}-menu`)).toBeTruthy();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByTestId(`${name}-menu`)).toBeNull();
  });

  it("open the shortcuts sheet from the View menu", async () => {
    await startWithNotes();
    fireEvent.click(screen.getByTestId("topbar-view"));
    fireEvent.click(screen.getByTestId("view-shortcuts"));
    expect(await screen.findByTestId("shortcuts-sheet")).toBeTruthy();
  });
});
