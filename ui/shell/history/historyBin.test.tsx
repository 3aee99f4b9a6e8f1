// The bin in the window, against the real host server: "Delete forever" with
// and without its history, and "Recently deleted" bringing a page back.

import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { closeContextMenu } from "../../foundations/ContextMenu";
import { App } from "../App";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { ShellController } from "../ShellController";
import { serverBuilt, startHostServer, type HostServer } from "../testing/hostServer";
import { page, paragraph } from "../testing/pageTree";
import { PlainPageEditor } from "../testing/PlainPageEditor";
import type { Manifest } from "../tree";

let server: HostServer;
let controller: ShellController;
let count = 0;

beforeAll(async () => {
  if (serverBuilt) server = await startHostServer();
});
afterAll(() => server?.close());
beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.body.innerHTML = '<div id="root"></div>';
  server?.visit();
});
afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
  controller?.dispose();
});

/** A workspace whose bin holds "Old plans", reopened in the window. */
async function startWithBinnedPage(): Promise<string> {
  const ws = join(server.scratch, `ws-${++count}`);
  mkdirSync(ws);
  const manifest: Manifest = {
    version: 1,
    pages: [page("keep", [], { title: "Keep" })],
    trash: [{ node: page("old", [], { title: "Old plans", icon: "🗂", tags: ["q3"] }), parentId: null, index: 0, deletedAt: 1 }],
  };
  await server.call("open_workspace", { path: ws });
  await server.call("save_manifest", { path: ws, manifest });
  await server.call("save_page", {
    path: ws,
    id: "old",
    content: JSON.stringify([paragraph("the plans we dropped")]),
    title: "Old plans",
    text: "",
    links: [],
  });
  localStorage.setItem(LAST_WORKSPACE_KEY, ws);
  controller = new ShellController();
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PlainPageEditor} controller={controller} />, { container: root });
  await screen.findByTestId("page-count");
  return ws;
}

function deleteForever(alsoHistory: boolean) {
  fireEvent.click(screen.getByTestId("bin-toggle"));
  fireEvent.click(within(screen.getByTestId("bin-section")).getByTestId("bin-delete"));
  const option = screen.getByTestId("confirm-option") as HTMLInputElement;
  expect(option.checked).toBe(false);
  expect(option.parentElement!.textContent).toBe("Also delete its history");
  if (alsoHistory) fireEvent.click(option);
  fireEvent.click(screen.getByTestId("confirm-button"));
}

describe.skipIf(!serverBuilt)("the bin and the page history", () => {
  it("lists a page deleted for good under Recently deleted and brings it back, opened, at the top level", async () => {
    const ws = await startWithBinnedPage();
    deleteForever(false);
    const row = await screen.findByTestId("recently-deleted-row");
    expect(screen.queryAllByTestId("bin-row")).toHaveLength(0);
    // The bin is empty, so Empty has nothing to do; the section stays for Recently deleted.
    expect(screen.queryByTestId("bin-empty")).toBeNull();
    expect(row.textContent).toContain("Old plans");
    expect(row.title).toMatch(/^Deleted /);

    fireEvent.click(within(row).getByTestId("recently-deleted-restore"));
    await waitFor(() => expect(screen.queryAllByTestId("tree-title").map((title) => title.textContent)).toEqual(["Keep", "Old plans"]));
    await waitFor(() => expect((screen.getAllByTestId("editor-line")[0] as HTMLInputElement).value).toBe("the plans we dropped"));
    expect(controller.state.selectedId).toBe("old");
    await waitFor(() => expect(screen.queryByTestId("bin-section")).toBeNull());
    expect((await server.call<Manifest>("open_workspace", { path: ws })).pages.at(-1)).toMatchObject({ id: "old", icon: "🗂", tags: ["q3"] });
  });

  it("keeps nothing to restore when its history was deleted too", async () => {
    const ws = await startWithBinnedPage();
    deleteForever(true);
    await waitFor(() => expect(screen.queryByTestId("bin-section")).toBeNull());
    expect(await server.call("history_deleted_pages", { path: ws })).toEqual([]);
    expect(await server.call("history_list", { path: ws, id: "old" })).toEqual([]);
  });
});
