// What the shell draws again when a page is opened or saved: only what changed.
// Every tree row draws one page icon, so the real icon component, counted as it
// draws, tells how many rows were drawn again.

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { flushPendingSaves } from "../foundations/windowLifecycle";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./recentWorkspaces";
import { PlainPageEditor } from "./testing/PlainPageEditor";
import { withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";
import { page, paragraph } from "./testing/pageTree";

const drawn = vi.hoisted(() => ({ rowIcons: 0 }));

vi.mock("../foundations/PageIcon", async (importOriginal) => {
  const real = await importOriginal<typeof import("../foundations/PageIcon")>();
  return {
    ...real,
    // Rows (and the bin's and search's entries) give `folder`; the header and menus do not.
    PageIcon: (props: Parameters<typeof real.PageIcon>[0]) => {
      if (props.folder !== undefined) drawn.rowIcons++;
      return real.PageIcon(props);
    },
  };
});

const host = withWorkspaceHost();

afterEach(async () => {
  await act(() => flushPendingSaves());
  cleanup();
});

// Twenty rows, all in view: a redraw of the whole tree shows as twenty icons or more.
const manifest = (): Manifest => ({ version: 1, pages: Array.from({ length: 20 }, (_, i) => page(`p${i}`)) });

async function openAndWait(id: string, text: string) {
  fireEvent.click(screen.getAllByTestId("tree-row").find((row) => row.dataset.id === id)!);
  await waitFor(() => expect((screen.getByTestId("editor-line") as HTMLInputElement).value).toBe(text));
}

async function startOn(first: string) {
  const pages = Object.fromEntries(manifest().pages.map(({ id }) => [id, JSON.stringify([paragraph(`Text of ${id}`, { id: "b" })])]));
  host().add("/home/ana/Notes", manifest(), pages);
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PlainPageEditor} />, { container: root });
  await screen.findByTestId("page-count");
  await openAndWait(first, `Text of ${first}`);
}

describe("a page switch in the sidebar", () => {
  it.each([
    ["a page further down", "p0", "p7"],
    ["the page above", "p5", "p4"],
  ])("opening %s draws again only the two rows whose selection changed", async (_case, from, to) => {
    await startOn(from);
    drawn.rowIcons = 0;
    await openAndWait(to, `Text of ${to}`);
    expect(drawn.rowIcons).toBe(2);
    const selected = screen.getAllByTestId("tree-row").filter((row) => row.getAttribute("aria-selected") === "true");
    expect(selected.map((row) => row.dataset.id)).toEqual([to]);
  });

  it("draws no row again when the open page is saved without a new title", async () => {
    await startOn("p3");
    drawn.rowIcons = 0;
    fireEvent.change(screen.getByTestId("editor-line"), { target: { value: "Words that name nothing" } });
    await act(() => flushPendingSaves());
    await waitFor(() => expect(host().requests.some((request) => request.command === "save_page")).toBe(true));
    expect(drawn.rowIcons).toBe(0);
  });

  it("still draws a renamed row with its new title", async () => {
    await startOn("p2");
    drawn.rowIcons = 0;
    const row = screen.getAllByTestId("tree-row").find((element) => element.dataset.id === "p9")!;
    fireEvent.click(row.querySelector('[data-testid="row-rename"]')!);
    fireEvent.change(screen.getByTestId("rename-field"), { target: { value: "Renamed" } });
    fireEvent.keyDown(screen.getByTestId("rename-field"), { key: "Enter" });
    await waitFor(() => expect(row.querySelector('[data-testid="tree-title"]')?.textContent).toBe("Renamed"));
    // The renamed row, drawn for the field and again for the new title; the others keep their nodes.
    expect(drawn.rowIcons).toBeLessThan(5);
  });
});
