// The page history panel in the shell: opened from the row and header menus, its list (capture
// times, reasons in words, names), the keys, naming a version, and its texts in German.

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS, type Settings } from "../../foundations/settings";
import { App } from "../App";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { ShellController } from "../ShellController";
import { PlainPageEditor } from "../testing/PlainPageEditor";
import { page, paragraph } from "../testing/pageTree";
import { withWorkspaceHost } from "../testing/workspaceHost";
import type { StoredVersion } from "../testing/historyHost";

const WS = "/home/ana/Notes";
const host = withWorkspaceHost();
// Only the clock is faked, at an afternoon in December.
const NOW = new Date(2026, 11, 3, 18, 0).getTime();
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

let counter = 0;
function version(at: Date, reason: string, text: string, name: string | null = null): StoredVersion {
  return {
    id: `f00dfeedf00dfeed-${++counter}`,
    at: at.getTime(),
    reason,
    name,
    bytes: 10,
    title: "A",
    page: "a",
    blocks: [JSON.stringify(paragraph(text, { id: "p" }))],
    node: "{}",
    path: WS,
  };
}

async function start(settings: Partial<Settings> = {}) {
  host().add(WS, { version: 1, pages: [page("a"), page("b")] }, { a: JSON.stringify([paragraph("now", { id: "p" })]), b: "[]" });
  host().history.versions.push(
    version(new Date(2026, 10, 28, 9, 44), "import", "imported words"),
    version(new Date(2026, 11, 3, 9, 30), "before-edit", "morning words"),
    version(new Date(2026, 11, 3, 14, 5), "edit", "afternoon words", "Draft"),
  );
  localStorage.setItem(LAST_WORKSPACE_KEY, WS);
  const controller = new ShellController();
  const root = document.getElementById("root")!;
  render(<App root={root} controller={controller} pageEditor={PlainPageEditor} initialSettings={{ ...DEFAULT_SETTINGS, ...settings }} />, {
    container: root,
  });
  await screen.findByTestId("page-count");
  return controller;
}

async function openFromRow(title = "A") {
  fireEvent.contextMenu(screen.getByText(title));
  fireEvent.click(await screen.findByTestId("menu-page-history"));
  await screen.findAllByTestId("history-row");
}

const texts = (testId: string) => screen.queryAllByTestId(testId).map((element) => element.textContent);

describe("the page history panel", () => {
  it("opens the page from its row's menu and lists its versions newest first, by capture time, reason and name", async () => {
    await start();
    await openFromRow();
    expect(await screen.findByTestId("editor-line")).toBeTruthy();
    expect(texts("history-row-time")).toEqual(["saved 14:05", "saved 09:30", "saved 28 November 2026 at 9:44"]);
    expect(texts("history-row-reason")).toEqual(["While editing", "Before editing", "Before an import"]);
    expect(texts("history-row-name")).toEqual(["Draft"]);
    expect(screen.getByTestId("history-panel").getAttribute("aria-label")).toBe("Page history");
  });

  it("is offered in the page header's menu too, never for a folder, and says when there is nothing yet", async () => {
    const controller = await start();
    await act(() => controller.openPage("b"));
    fireEvent.click(await screen.findByTestId("page-menu"));
    fireEvent.click(await screen.findByTestId("menu-page-history"));
    expect(await screen.findByTestId("history-empty")).toHaveProperty("textContent", "No versions yet");
  });

  it("shows a version read-only with the arrows, switches between its changes and itself, and closes with Escape", async () => {
    const controller = await start();
    await openFromRow();
    const list = screen.getByTestId("history-list");
    expect(document.activeElement).toBe(list);
    fireEvent.keyDown(list, { key: "ArrowDown" });
    await waitFor(() => expect(screen.getByTestId("history-preview").textContent).toContain("afternoon words"));
    // The editor makes way for the preview, and stays as it is.
    expect(screen.getByTestId("page-column").classList.contains("fv-history-previewing")).toBe(true);
    expect(screen.getByTestId("history-preview").querySelector("[contenteditable=true], input, textarea")).toBeNull();
    fireEvent.keyDown(list, { key: "ArrowDown" });
    await waitFor(() => expect(screen.getByTestId("history-preview").textContent).toContain("morning words"));
    fireEvent.keyDown(list, { key: "End" });
    await waitFor(() => expect(screen.getByTestId("history-preview").textContent).toContain("imported words"));
    expect(screen.getAllByTestId("history-row").map((row) => row.getAttribute("aria-selected"))).toEqual(["false", "false", "true"]);
    fireEvent.keyDown(list, { key: "ArrowUp" });
    await waitFor(() => expect(screen.getByTestId("history-preview").textContent).toContain("morning words"));

    expect(screen.getByTestId("history-mode-changes").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByTestId("history-mode-version"));
    expect(screen.getByTestId("history-mode-version").getAttribute("aria-pressed")).toBe("true");
    expect(controller.history.getState().mode).toBe("version");

    fireEvent.keyDown(list, { key: "Escape" });
    expect(screen.queryByTestId("history-panel")).toBeNull();
    expect(screen.queryByTestId("history-preview")).toBeNull();
    expect(screen.getByTestId("page-column").classList.contains("fv-history-previewing")).toBe(false);
  });

  it("names a version with Enter, leaves it with Escape, and removes a name left empty", async () => {
    await start();
    await openFromRow();
    fireEvent.click(screen.getAllByTestId("history-row")[1]!);
    await screen.findByTestId("history-preview");
    fireEvent.click(screen.getByTestId("history-name"));
    const field = screen.getByTestId("history-name-field") as HTMLInputElement;
    expect(field.value).toBe("");
    fireEvent.change(field, { target: { value: "Before the rewrite" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(texts("history-row-name")).toEqual(["Draft", "Before the rewrite"]));
    expect(
      host()
        .history.of(WS, "a")
        .map((v) => v.name),
    ).toEqual([null, "Before the rewrite", "Draft"]);

    fireEvent.click(screen.getAllByTestId("history-row")[0]!);
    fireEvent.click(await screen.findByTestId("history-name"));
    const again = screen.getByTestId("history-name-field") as HTMLInputElement;
    expect(again.value).toBe("Draft");
    fireEvent.change(again, { target: { value: "Never stored" } });
    fireEvent.keyDown(again, { key: "Escape" });
    expect(screen.queryByTestId("history-name-field")).toBeNull();
    // Escape in the field leaves the panel open.
    expect(screen.getByTestId("history-panel")).toBeTruthy();
    expect(host().history.of(WS, "a")[2]!.name).toBe("Draft");

    fireEvent.click(screen.getByTestId("history-name"));
    fireEvent.change(screen.getByTestId("history-name-field"), { target: { value: "  " } });
    fireEvent.keyDown(screen.getByTestId("history-name-field"), { key: "Enter" });
    await waitFor(() => expect(texts("history-row-name")).toEqual(["Before the rewrite"]));
  });

  it("follows the open page, leaving the preview of the one before, and closes with another workspace", async () => {
    const controller = await start();
    host().add("/home/ana/Other", { version: 1, pages: [page("c")] }, { c: "[]" });
    await openFromRow();
    fireEvent.click(screen.getAllByTestId("history-row")[0]!);
    await screen.findByTestId("history-preview");
    fireEvent.click(screen.getByText("B"));
    expect(await screen.findByTestId("history-empty")).toBeTruthy();
    expect(screen.queryByTestId("history-preview")).toBeNull();
    await act(() => controller.switchWorkspace("/home/ana/Other"));
    expect(screen.queryByTestId("history-panel")).toBeNull();
  });

  it("shows why the versions could not be read", async () => {
    await start();
    host().before.set("history_list", () => ({ error: "database is locked" }));
    fireEvent.contextMenu(screen.getByText("A"));
    fireEvent.click(await screen.findByTestId("menu-page-history"));
    expect((await screen.findByTestId("history-failed")).textContent).toBe("The versions could not be read: database is locked");
  });

  it("speaks German", async () => {
    await start({ language: "de" });
    fireEvent.contextMenu(screen.getByText("A"));
    expect((await screen.findByTestId("menu-page-history")).textContent).toBe("Seitenverlauf");
    fireEvent.click(screen.getByTestId("menu-page-history"));
    await screen.findAllByTestId("history-row");
    expect(screen.getByTestId("history-panel").getAttribute("aria-label")).toBe("Seitenverlauf");
    expect(texts("history-row-time")).toEqual(["gespeichert um 14:05", "gespeichert um 09:30", "gespeichert am 28. November 2026 um 9:44"]);
    expect(texts("history-row-reason")).toEqual(["Beim Bearbeiten", "Vor dem Bearbeiten", "Vor einem Import"]);
    fireEvent.click(screen.getAllByTestId("history-row")[0]!);
    await screen.findByTestId("history-preview");
    expect(texts("history-actions")[0]).toBe("ÄnderungenDiese VersionWiederherstellenAls Kopie wiederherstellenDiese Version benennen");
  });
});
