import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { closeContextMenu } from "../foundations/ContextMenu";
import { SETTINGS_KEY } from "../foundations/settings";
import { startLoopbackHost, type HostAnswer, type LoopbackHost } from "../foundations/testing/loopbackHost";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./workspace";

// The first screen against a loopback stand-in for the host server: the
// dialog answers come from a queue, as the real server's do in tests.
const dialogAnswers: HostAnswer[] = [];
const workspaces: Record<string, HostAnswer> = {
  "/home/ana/Notes": {
    json: {
      version: 1,
      pages: [
        { id: "a", title: "A", kind: "page", children: [{ id: "a1", title: "A1", kind: "page", children: [] }] },
        { id: "f", title: "F", kind: "folder", children: [{ id: "f1", title: "F1", kind: "page", children: [] }] },
      ],
      trash: [{ node: { id: "t", title: "T", kind: "page", children: [] }, parentId: null, index: 0, deletedAt: 1 }],
    },
  },
  "/home/ana/Empty": { json: { version: 1, pages: [] } },
};
let host: LoopbackHost;
let version: HostAnswer = { json: "0.14.2" };

beforeAll(async () => {
  host = await startLoopbackHost({
    app_version: () => version,
    dialog_open: () => dialogAnswers.shift() ?? { json: null },
    dialog_save: () => dialogAnswers.shift() ?? { json: null },
    export_workspace: () => ({ json: null }),
    import_workspace: (args) => (args.parent === "/home/ana" ? { json: "/home/ana/Notes" } : { error: "not a zip file" }),
    open_workspace: (args) => workspaces[String(args.path)] ?? { error: "No such file or directory" },
  });
});

afterAll(() => host.close());

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  host.requests.length = 0;
  dialogAnswers.length = 0;
  version = { json: "0.14.2" };
  host.visit();
  document.body.innerHTML = '<div id="root"></div>';
});

afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
});

function start() {
  const root = document.getElementById("root")!;
  render(<App root={root} />, { container: root });
  return root;
}

describe("first screen", () => {
  it("shows the host's version", async () => {
    start();
    expect((await screen.findByTestId("version-card")).textContent).toBe("v0.14.2");
  });

  it("hides the version card when the host cannot tell", async () => {
    version = { error: "no version" };
    start();
    await waitFor(() => expect(host.requests.some((r) => r.command === "app_version")).toBe(true));
    expect(screen.queryByTestId("version-card")).toBeNull();
  });

  it("opens the chosen folder and counts every node of its tree", async () => {
    dialogAnswers.push({ json: "/home/ana/Notes" });
    start();
    fireEvent.click(screen.getByTestId("open-workspace"));
    expect((await screen.findByTestId("page-count")).textContent).toBe("4");
    expect(screen.getByTestId("workspace-path").textContent).toBe("/home/ana/Notes");
    expect(screen.getByTestId("workspace-info").textContent).toContain("4 pages");
    const dialog = host.requests.find((r) => r.command === "dialog_open")!;
    expect(dialog.args).toEqual({ options: { title: "Choose a workspace folder", directory: true, multiple: false } });
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/home/ana/Notes");
  });

  it("does nothing when the dialog is dismissed", async () => {
    start();
    fireEvent.click(screen.getByTestId("open-workspace"));
    await waitFor(() => expect(host.requests.some((r) => r.command === "dialog_open")).toBe(true));
    expect(host.requests.some((r) => r.command === "open_workspace")).toBe(false);
    expect(screen.queryByTestId("error-bar")).toBeNull();
  });

  it("shows the host's error, keeps the open workspace, and dismisses the error on a click", async () => {
    dialogAnswers.push({ json: "/home/ana/Empty" }, { json: "/gone" });
    start();
    fireEvent.click(screen.getByTestId("open-workspace"));
    expect((await screen.findByTestId("page-count")).textContent).toBe("0");
    fireEvent.click(screen.getByTestId("open-workspace"));
    const bar = await screen.findByTestId("error-bar");
    expect(bar.textContent).toBe("No such file or directory (click to dismiss)");
    expect(screen.getByTestId("workspace-path").textContent).toBe("/home/ana/Empty");
    fireEvent.click(bar);
    expect(screen.queryByTestId("error-bar")).toBeNull();
  });

  it("reopens the workspace used last", async () => {
    localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
    start();
    expect((await screen.findByTestId("page-count")).textContent).toBe("4");
  });

  it("switches every text when the language changes, and keeps the choice", async () => {
    start();
    const button = screen.getByTestId("open-workspace");
    expect(button.textContent).toBe("Open workspace folder");
    fireEvent.change(screen.getByTestId("language-select"), { target: { value: "de" } });
    expect(button.textContent).toBe("Arbeitsbereich-Ordner öffnen");
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).language).toBe("de");

    dialogAnswers.push({ json: "/home/ana/Notes" });
    fireEvent.click(button);
    await screen.findByTestId("page-count");
    expect(host.requests.find((r) => r.command === "dialog_open")!.args).toMatchObject({
      options: { title: "Wähle einen Arbeitsbereich-Ordner" },
    });
  });

  it("applies and saves a zoom change at once", () => {
    const root = start();
    fireEvent.change(screen.getByTestId("zoom-select"), { target: { value: "160" } });
    expect(root.style.getPropertyValue("--zoom")).toBe("1.6");
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).zoom).toBe(160);
  });

  it("starts from the stored settings", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ language: "de", theme: "light", basePreset: "zinc" }));
    const root = start();
    expect(screen.getByTestId("open-workspace").textContent).toBe("Arbeitsbereich-Ordner öffnen");
    expect(root.className).toBe("app preset-zinc light");
  });

  it("opens the window menu on a right-click and acts on its entries", async () => {
    const root = start();
    fireEvent.contextMenu(screen.getByTestId("first-screen"), { clientX: 40, clientY: 50 });
    const menu = screen.getByTestId("context-menu");
    expect(menu.style.left).toBe("40px");
    expect((screen.getByTestId("menu-export-workspace") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.mouseEnter(screen.getByTestId("menu-zoom").parentElement!);
    fireEvent.click(screen.getByTestId("menu-zoom-80"));
    expect(screen.queryByTestId("context-menu")).toBeNull();
    expect(root.style.getPropertyValue("--zoom")).toBe("0.8");
  });

  it("answers right-clicks anywhere in the window, but not those an inner element handled", () => {
    const root = start();
    const handled = document.createElement("div");
    handled.addEventListener("contextmenu", (event) => event.preventDefault());
    root.appendChild(handled);
    fireEvent.contextMenu(handled, { clientX: 5, clientY: 5 });
    expect(screen.queryByTestId("context-menu")).toBeNull();
    fireEvent.contextMenu(root, { clientX: 5, clientY: 5 });
    expect(screen.getByTestId("context-menu")).toBeTruthy();
  });

  it("exports the open workspace as an archive named after its folder", async () => {
    dialogAnswers.push({ json: "/home/ana/Notes" });
    start();
    fireEvent.click(screen.getByTestId("open-workspace"));
    await screen.findByTestId("page-count");
    dialogAnswers.push({ json: "/backups/Notes.zip" });
    fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByTestId("menu-export-workspace"));
    await waitFor(() => expect(host.requests.some((r) => r.command === "export_workspace")).toBe(true));
    expect(host.requests.find((r) => r.command === "dialog_save")!.args).toEqual({
      options: {
        title: "Export workspace as .zip",
        defaultPath: "Notes.zip",
        filters: [{ name: "Zip archive", extensions: ["zip"] }],
      },
    });
    expect(host.requests.find((r) => r.command === "export_workspace")!.args).toEqual({
      path: "/home/ana/Notes",
      dest: "/backups/Notes.zip",
    });
  });

  it.each([
    ["opens the imported workspace", "/home/ana", "4", null],
    ["shows why an import failed", "/elsewhere", null, "not a zip file (click to dismiss)"],
  ])("importing an archive %s", async (_, parent, count, error) => {
    start();
    dialogAnswers.push({ json: "/dl/Notes.zip" }, { json: parent });
    fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByTestId("menu-import-workspace"));
    if (count) expect((await screen.findByTestId("page-count")).textContent).toBe(count);
    if (error) expect((await screen.findByTestId("error-bar")).textContent).toBe(error);
    expect(host.requests.find((r) => r.command === "import_workspace")!.args).toEqual({ zipPath: "/dl/Notes.zip", parent });
  });

  it("leaves the web view's own menu to a right-click with Shift", () => {
    start();
    fireEvent.contextMenu(screen.getByTestId("first-screen"), { clientX: 40, clientY: 50, shiftKey: true });
    expect(screen.queryByTestId("context-menu")).toBeNull();
  });
});
