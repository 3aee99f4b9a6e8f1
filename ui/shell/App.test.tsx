import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { flushPendingSaves } from "../foundations/windowLifecycle";
import { closeContextMenu } from "../foundations/ContextMenu";
import { SETTINGS_KEY } from "../foundations/settings";
import { App } from "./App";
import { EditorErrorBoundary } from "./EditorErrorBoundary";
import { PlainPageEditor } from "./testing/PlainPageEditor";
import { LAST_WORKSPACE_KEY, RECENT_KEY } from "./recentWorkspaces";
import { START_PATIENCE_MS } from "./ShellCore";
import { withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { page } from "./testing/pageTree";

const notes = (): Manifest => ({
  version: 1,
  pages: [page("a", [page("a1")]), { id: "f", title: "F", kind: "folder", children: [page("f1")] }],
  trash: [{ node: page("t"), parentId: null, index: 0, deletedAt: 1 }],
});

const host = withWorkspaceHost();

afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
});

function start() {
  const root = document.getElementById("root")!;
  // The plain editor: these tests are about the shell around whatever editor it holds.
  render(<App root={root} pageEditor={PlainPageEditor} />, { container: root });
  return root;
}

function openSettings() {
  fireEvent.click(screen.getByTestId("topbar-file"));
  fireEvent.click(screen.getByTestId("file-settings"));
}

const commands = (name: string) => host().requests.filter((request) => request.command === name);
const rowTitles = () => screen.queryAllByTestId("tree-title").map((element) => element.textContent);

async function startWithNotes(manifest = notes(), pages: Record<string, string> = {}) {
  const ws = host().add("/home/ana/Notes", manifest, pages);
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = start();
  await screen.findByTestId("page-count");
  return { ws, root };
}

describe("the window without a workspace", () => {
  it("shows the version, the welcome screen and no workspace in the card", async () => {
    start();
    expect((await screen.findByTestId("version-card")).textContent).toBe("v0.14.2 · No workspace");
    expect(screen.getByTestId("no-workspace").textContent).toContain("Open a workspace folder to start writing.");
  });

  it("hides the version card when the host cannot tell", async () => {
    host().before.set("app_version", () => ({ error: "no version" }));
    start();
    await waitFor(() => expect(commands("app_version")).toHaveLength(1));
    expect(screen.queryByTestId("version-card")).toBeNull();
  });

  it("opens the chosen folder and counts its pages, folders left out", async () => {
    host().add("/home/ana/Notes", notes());
    host().dialogAnswers.push({ json: "/home/ana/Notes" });
    start();
    fireEvent.click(screen.getByTestId("open-workspace"));
    expect((await screen.findByTestId("page-count")).textContent).toBe("3");
    expect(screen.getByTestId("version-card").textContent).toBe("v0.14.2 · Notes · 3 pages");
    expect(commands("dialog_open")[0]!.args).toEqual({ options: { title: "Choose a workspace folder", directory: true, multiple: false } });
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/home/ana/Notes");
  });

  it("shows the host's error over the welcome screen when the last workspace is gone, and dismisses it on a click", async () => {
    localStorage.setItem(LAST_WORKSPACE_KEY, "/gone");
    start();
    const bar = await screen.findByTestId("error-bar");
    expect(bar.textContent).toBe("No such file or directory (click to dismiss)");
    expect(screen.getByTestId("no-workspace")).toBeTruthy();
    fireEvent.click(bar);
    expect(screen.queryByTestId("error-bar")).toBeNull();
  });

  it("switches every text when the language changes, and keeps the choice", async () => {
    start();
    const button = screen.getByTestId("open-workspace");
    openSettings();
    fireEvent.click(screen.getByTestId("setting-language-de"));
    expect(button.textContent).toBe("Arbeitsbereich-Ordner öffnen");
    expect(screen.getByTestId("settings-tab-appearance").textContent).toBe("Darstellung");
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).language).toBe("de");
  });

  it("starts from the stored settings and applies a zoom change at once", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ theme: "light", basePreset: "zinc" }));
    const root = start();
    expect(root.className).toBe("app preset-zinc light");
    openSettings();
    fireEvent.change(screen.getByTestId("setting-zoom"), { target: { value: "160" } });
    expect(root.style.getPropertyValue("--zoom")).toBe("1.6");
  });
});

describe("the first screen at start", () => {
  /** Holds a command until the returned release is called. */
  function hold(command: string): () => void {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    host().before.set(command, () => gate);
    return release;
  }
  const shown = () => ["no-workspace", "topbar-file", "tree-row", "page-count"].filter((id) => screen.queryAllByTestId(id).length > 0);

  it.each([
    ["the workspace", "open_workspace"],
    ["the remembered page", "read_page"],
  ])("draws nothing until %s has answered, then the tree and the page", async (_what, command) => {
    host().add("/home/ana/Notes", notes(), { a1: JSON.stringify([{ id: "b", type: "paragraph", content: "Hello", children: [] }]) });
    localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
    localStorage.setItem("fv2:ws:/home/ana/Notes", JSON.stringify({ selectedId: "a1", collapsed: [] }));
    const release = hold(command);
    start();
    await waitFor(() => expect(commands(command)).toHaveLength(1));
    expect(screen.getByTestId("starting")).toBeTruthy();
    expect(shown()).toEqual([]);
    release();
    expect((await screen.findByTestId("page-count")).textContent).toBe("3");
    expect(screen.queryByTestId("starting")).toBeNull();
    expect(screen.queryByTestId("no-workspace")).toBeNull();
    expect(screen.queryByTestId("no-page")).toBeNull();
  });

  it("shows the welcome screen at once when there is no workspace to reopen", () => {
    start();
    expect(screen.queryByTestId("starting")).toBeNull();
    expect(screen.getByTestId("no-workspace")).toBeTruthy();
  });

  it("stops waiting for a workspace that does not answer, and shows the welcome screen", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      localStorage.setItem(LAST_WORKSPACE_KEY, "/stalled");
      hold("open_workspace");
      start();
      expect(screen.getByTestId("starting")).toBeTruthy();
      act(() => vi.advanceTimersByTime(START_PATIENCE_MS));
      expect(screen.getByTestId("no-workspace")).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("menus", () => {
  it("opens the window menu on a right-click anywhere no inner element handled, not with Shift", async () => {
    const root = start();
    fireEvent.contextMenu(root, { clientX: 40, clientY: 50, shiftKey: true });
    expect(screen.queryByTestId("context-menu")).toBeNull();
    fireEvent.contextMenu(root, { clientX: 40, clientY: 50 });
    expect((screen.getByTestId("menu-export-workspace") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId("menu-toggle-sidebar"));
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).sidebarCollapsed).toBe(true);
  });

  it("exports the open workspace from the File menu as an archive named after its folder", async () => {
    await startWithNotes();
    host().dialogAnswers.push({ json: "/backups/Notes.zip" });
    fireEvent.click(screen.getByTestId("topbar-file"));
    fireEvent.click(screen.getByTestId("file-export-workspace"));
    expect(screen.queryByTestId("file-menu")).toBeNull();
    // First the choice of the page history, off by default; the save-file chooser follows.
    expect((screen.getByTestId("export-include-history") as HTMLInputElement).checked).toBe(false);
    expect(commands("dialog_save")).toHaveLength(0);
    fireEvent.click(screen.getByTestId("export-workspace-confirm"));
    await waitFor(() => expect(commands("export_workspace")).toHaveLength(1));
    expect(commands("export_workspace")[0]!.args).toMatchObject({ dest: "/backups/Notes.zip", includeHistory: false });
    expect(commands("dialog_save")[0]!.args).toEqual({
      options: { title: "Export workspace as .zip", defaultPath: "Notes.zip", filters: [{ name: "Zip archive", extensions: ["zip"] }] },
    });
  });

  it("imports an archive and opens the new folder, or shows why it failed", async () => {
    host().add("/home/ana/Imported", { version: 1, pages: [page("x")] });
    host().before.set("import_workspace", (args) => (args.parent === "/home/ana" ? { json: "/home/ana/Imported" } : undefined));
    start();
    host().dialogAnswers.push({ json: "/dl/Notes.zip" }, { json: "/home/ana" });
    fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByTestId("menu-import-workspace"));
    expect((await screen.findByTestId("page-count")).textContent).toBe("1");
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/home/ana/Imported");

    host().dialogAnswers.push({ json: "/dl/Notes.zip" }, { json: "/elsewhere" });
    fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByTestId("menu-import-workspace"));
    expect((await screen.findByTestId("error-bar")).textContent).toBe("invalid Zip archive: Not a zip archive (click to dismiss)");
  });

  it("changes zoom in steps of 10 within 80 to 160 and keeps the View menu open", async () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ zoom: 150 }));
    start();
    fireEvent.click(screen.getByTestId("topbar-view"));
    fireEvent.click(screen.getByTestId("zoom-in"));
    fireEvent.click(screen.getByTestId("zoom-in"));
    expect(screen.getByTestId("zoom-value").textContent).toBe("160%");
    fireEvent.click(screen.getByTestId("view-theme-dark"));
    expect(screen.queryByTestId("view-menu")).toBeNull();
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!)).toMatchObject({ zoom: 160, theme: "dark" });
  });
});

describe("the sidebar", () => {
  it("folds into a strip of icon buttons and back, with new page disabled without a workspace", () => {
    start();
    fireEvent.click(screen.getByTestId("sidebar-collapse"));
    const strip = screen.getByTestId("sidebar");
    expect(strip.className).toContain("fv-sidebar-strip");
    expect((within(strip).getByTitle("New page") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(strip).getByTitle("Settings"));
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
    fireEvent.click(screen.getByTestId("sidebar-expand"));
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).sidebarCollapsed).toBe(false);
  });

  it("offers Create Page only while the tree has no nodes at all", async () => {
    await startWithNotes({ version: 1, pages: [{ id: "f", title: "F", kind: "folder", children: [] }] });
    expect(screen.getByTestId("no-page").textContent).toContain("Select a page, or create one from the sidebar.");
    expect(screen.queryByTestId("create-page")).toBeNull();
  });

  it("leaves auto for the other theme with the theme button", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ theme: "light" }));
    start();
    fireEvent.click(screen.getByTestId("theme-toggle"));
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).theme).toBe("dark");
    fireEvent.click(screen.getByTestId("theme-toggle"));
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).theme).toBe("light");
  });

  it("draws the tree with collapsed nodes hidden and opens a page on a click", async () => {
    await startWithNotes(notes(), { a1: JSON.stringify([{ type: "paragraph", content: "hello", children: [] }]) });
    expect(rowTitles()).toEqual(["A", "A1", "F", "F1"]);
    fireEvent.click(screen.getAllByTestId("tree-toggle")[0]!);
    expect(rowTitles()).toEqual(["A", "F", "F1"]);
    fireEvent.click(screen.getByText("F"));
    expect(rowTitles()).toEqual(["A", "F"]);
    fireEvent.click(screen.getAllByTestId("tree-toggle")[0]!);
    fireEvent.click(screen.getByText("A1"));
    expect(((await screen.findByTestId("editor-line")) as HTMLInputElement).value).toBe("hello");
  });

  it("shows a row's actions while the pointer moves over it, and not after the rows moved under a resting pointer", async () => {
    await startWithNotes();
    const row = (title: string) => screen.getByText(title).closest('[data-testid="tree-row"]')!;
    const pointed = () => [...document.querySelectorAll(".fv-tree-row.fv-pointed")].map((element) => element.textContent);
    fireEvent.pointerMove(row("F").querySelector('[data-testid="tree-title"]')!);
    expect(pointed()).toEqual(["F"]);
    // Folding A moves F up: the pointer, resting, is over another row now.
    fireEvent.click(screen.getAllByTestId("tree-toggle")[0]!);
    expect(pointed()).toEqual([]);
    fireEvent.pointerMove(row("A"));
    expect(pointed()).toEqual(["A"]);
    fireEvent.pointerLeave(screen.getByTestId("page-tree"));
    expect(pointed()).toEqual([]);
  });

  it("commits a rename with Enter, names an empty one Untitled and cancels with Escape", async () => {
    const { ws } = await startWithNotes();
    const rename = (index: number) => fireEvent.click(screen.getAllByTestId("row-rename")[index]!);
    rename(0);
    const field = screen.getByTestId("rename-field") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "  Plans  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(ws.manifest.pages[0]!.title).toBe("Plans"));
    rename(0);
    fireEvent.change(screen.getByTestId("rename-field"), { target: { value: "   " } });
    fireEvent.keyDown(screen.getByTestId("rename-field"), { key: "Enter" });
    await waitFor(() => expect(ws.manifest.pages[0]!.title).toBe("Untitled"));
    rename(0);
    fireEvent.change(screen.getByTestId("rename-field"), { target: { value: "Never" } });
    fireEvent.keyDown(screen.getByTestId("rename-field"), { key: "Escape" });
    expect(screen.queryByTestId("rename-field")).toBeNull();
    expect(rowTitles()[0]).toBe("Untitled");
  });

  it("starts the inline rename of a new folder", async () => {
    const { ws } = await startWithNotes();
    fireEvent.click(screen.getByTestId("new-folder"));
    const field = (await screen.findByTestId("rename-field")) as HTMLInputElement;
    expect(field.value).toBe("New Folder");
    expect(field.placeholder).toBe("Folder name");
    fireEvent.change(field, { target: { value: "Projects" } });
    fireEvent.blur(field);
    await waitFor(() => expect(ws.manifest.pages[2]!.title).toBe("Projects"));
  });

  it("asks before emptying the bin and deleting forever, with the counted message", async () => {
    const { ws } = await startWithNotes(
      {
        ...notes(),
        trash: [
          { node: page("t", [page("t1")]), parentId: null, index: 0, deletedAt: 1 },
          { node: page("u"), parentId: null, index: 0, deletedAt: 1 },
        ],
      },
      { t: "[]", t1: "[]", u: "[]" },
    );
    expect(screen.getByTestId("bin-count").textContent).toBe("2");
    fireEvent.click(screen.getByTestId("bin-toggle"));
    fireEvent.click(screen.getAllByTestId("bin-delete")[0]!);
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.textContent).toContain('Permanently delete "T" and everything inside it?');
    fireEvent.click(within(dialog).getByText("Cancel"));
    expect(commands("delete_page")).toHaveLength(0);

    fireEvent.click(screen.getByTestId("bin-empty"));
    expect(screen.getByRole("alertdialog").textContent).toContain("Permanently delete 2 items from the bin?\nThis cannot be undone.");
    fireEvent.click(screen.getByTestId("confirm-button"));
    await waitFor(() => expect(ws.manifest.trash).toBeUndefined());
    expect(ws.pages.size).toBe(0);
    expect(screen.queryByTestId("bin-section")).toBeNull();
  });

  it("keeps the recent list to 20, newest first, and forgets an entry without switching", async () => {
    localStorage.setItem(RECENT_KEY, JSON.stringify(Array.from({ length: 25 }, (_, i) => ({ path: `/w/${i}`, name: String(i), lastOpened: i }))));
    await startWithNotes();
    fireEvent.click(screen.getByTestId("workspace-button"));
    const rows = screen.getAllByTestId("recent-workspace");
    expect(rows).toHaveLength(20);
    expect(rows[0]!.getAttribute("title")).toBe("/home/ana/Notes");
    expect(rows[1]!.getAttribute("title")).toBe("/w/24");
    fireEvent.click(within(rows[1]!).getByTestId("recent-remove"));
    expect(screen.getAllByTestId("recent-workspace")[1]!.getAttribute("title")).toBe("/w/23");
    expect(commands("open_workspace")).toHaveLength(1);
  });

  it("draws only the rows in view of a very large tree", async () => {
    const pages = Array.from({ length: 10000 }, (_, i) => page(`p${i}`));
    await startWithNotes({ version: 1, pages });
    expect(screen.getByTestId("page-count").textContent).toBe("10000");
    expect(screen.getAllByTestId("tree-row").length).toBeLessThan(100);
  });

  it("opens its own menu on a right-click outside the rows, with the workspace entries off until one is open", () => {
    start();
    fireEvent.contextMenu(screen.getByTestId("sidebar"), { clientX: 20, clientY: 300 });
    expect((screen.getByTestId("menu-new-page") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId("menu-import-workspace") as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByTestId("menu-settings") as HTMLButtonElement).disabled).toBe(false);
  });

  it("opens the row menu on a right-click of a row, not the window's", async () => {
    const { ws } = await startWithNotes();
    fireEvent.contextMenu(screen.getByText("F"), { clientX: 30, clientY: 40 });
    expect(screen.getByTestId("menu-new-subpage").textContent).toBe("New page in folder");
    fireEvent.click(screen.getByTestId("menu-move-to-bin"));
    await waitFor(() => expect(rowTitles()).toEqual(["A", "A1"]));
    await waitFor(() => expect(ws.manifest.trash?.[0]?.node.id).toBe("f"));
  });
});

describe("the page pipeline on screen", () => {
  it("creates a page that takes its title from the heading typed into it", async () => {
    const { ws } = await startWithNotes({ version: 1, pages: [] });
    fireEvent.click(await screen.findByTestId("create-page"));
    const line = (await screen.findByTestId("editor-line")) as HTMLInputElement;
    fireEvent.change(line, { target: { value: "Meeting notes" } });
    await waitFor(() => expect(rowTitles()).toEqual(["Meeting notes"]), { timeout: 2000 });
    await waitFor(() => expect(ws.manifest.pages[0]!.title).toBe("Meeting notes"));
  });

  it("saves the last keystrokes before another page is read", async () => {
    const { ws } = await startWithNotes(notes(), { a: "[]", a1: "[]" });
    fireEvent.click(screen.getByText("A"));
    fireEvent.change(await screen.findByTestId("editor-line"), { target: { value: "typed" } });
    fireEvent.click(screen.getByText("A"));
    await waitFor(() => expect((screen.getByTestId("editor-line") as HTMLInputElement).value).toBe("typed"));
    expect(ws.pages.get("a")).toContain("typed");
  });

  it("shows the unsupported screen with the workspace's version and writes nothing", async () => {
    await startWithNotes({ ...notes(), minAppVersion: "0.20.0" }, { a: JSON.stringify([{ type: "kanban", children: [] }]) });
    fireEvent.click(screen.getByText("A"));
    const screenText = (await screen.findByTestId("page-unsupported")).textContent;
    expect(screenText).toContain("This page needs a newer version of Folvane Docs");
    expect(screenText).toContain("(kanban). Update to version 0.20.0 or newer");
    fireEvent.click(screen.getByText("F1"));
    await screen.findByTestId("page-column");
    expect(commands("save_page")).toHaveLength(0);
  });

  it("keeps every edit when the language changes and the editor is made anew", async () => {
    await startWithNotes(notes(), { a: "[]" });
    fireEvent.click(screen.getByText("A"));
    fireEvent.change(await screen.findByTestId("editor-line"), { target: { value: "Edits so far" } });
    openSettings();
    fireEvent.click(screen.getByTestId("setting-language-de"));
    await waitFor(() => expect(commands("save_page")).toHaveLength(1));
    expect((screen.getByTestId("editor-line") as HTMLInputElement).value).toBe("Edits so far");
  });

  it("finishes the waiting save when the host asks before the window closes", async () => {
    const { ws } = await startWithNotes(notes(), { a: "[]" });
    fireEvent.click(screen.getByText("A"));
    fireEvent.change(await screen.findByTestId("editor-line"), { target: { value: "last words" } });
    // What the entry installs as window.flushPendingSaves for the host().
    await act(() => flushPendingSaves());
    expect(ws.pages.get("a")).toContain("last words");
  });
});

describe("the editor's guard", () => {
  function Broken({ fail }: { fail: boolean }): null {
    if (fail) throw new Error("block renderer exploded");
    return null;
  }

  it("shows the failure with a way out and clears it when another page opens", () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      const { rerender } = render(
        <EditorErrorBoundary resetKey="p1">
          <Broken fail />
        </EditorErrorBoundary>,
      );
      const shown = screen.getByTestId("editor-crashed").textContent;
      expect(shown).toContain("This page could not be displayed");
      expect(shown).toContain("block renderer exploded");
      expect(screen.getByText("Reload")).toBeTruthy();
      rerender(
        <EditorErrorBoundary resetKey="p2">
          <Broken fail={false} />
        </EditorErrorBoundary>,
      );
      expect(screen.queryByTestId("editor-crashed")).toBeNull();
    } finally {
      console.error = quiet;
    }
  });
});
