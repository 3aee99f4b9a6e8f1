// Restoring a version into the open page, with the real editor and the loopback host: the page
// as it was becomes a version first, the version goes in as one edit and is saved the ordinary
// way, the result becomes a version, and Undo brings the newer words back.

import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { undo } from "@tiptap/pm/history";
import { afterEach, describe, expect, it } from "vitest";
import { PageEditor } from "../../editor/PageEditor";
import { App } from "../App";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { ShellController } from "../ShellController";
import { editorView, typeAtEnd } from "../testing/editorView";
import { page, paragraph } from "../testing/pageTree";
import { withWorkspaceHost } from "../testing/workspaceHost";

const STYLE = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
const WS = "/home/ana/Notes";
const host = withWorkspaceHost();
afterEach(() => cleanup());

const shownText = () => editorView().state.doc.textContent;
const stored = () => host().workspaces.get(WS)!.pages.get("a") ?? "";
const versions = () => host().history.of(WS, "a");

async function openA(controller: ShellController) {
  host().add(WS, { version: 1, pages: [page("a"), page("b")] }, { a: JSON.stringify([paragraph("Alpha", { id: "pa", props: STYLE })]), b: "[]" });
  localStorage.setItem(LAST_WORKSPACE_KEY, WS);
  const root = document.getElementById("root")!;
  render(<App root={root} controller={controller} pageEditor={PageEditor} />, { container: root });
  await screen.findByTestId("page-count");
  fireEvent.click(screen.getByText("A"));
  await waitFor(() => expect(document.querySelector('[data-testid="page-column"] .ProseMirror')).not.toBeNull());
  await waitFor(() => expect(shownText()).toBe("Alpha"));
}

describe("importing a file into the open page", () => {
  it("keeps the page as it was, unsaved words included, before the file goes in", async () => {
    const controller = new ShellController();
    await openA(controller);
    typeAtEnd(" typed");
    const files = [new File(["Imported line"], "notes.md", { type: "text/markdown" })];
    fireEvent.drop(document.querySelector(".editor-dnd")!, { dataTransfer: { files, types: ["Files"], getData: () => "" } });
    await waitFor(() => expect(shownText()).toContain("Imported line"));
    await waitFor(() => expect(stored()).toContain("Imported line"), { timeout: 3000 });
    await controller.whenSaved();
    const kept = versions().find((version) => version.reason === "import");
    expect(kept?.blocks.join()).toContain("Alpha typed");
    expect(kept?.blocks.join()).not.toContain("Imported line");
  });
});

describe("restoring a version", () => {
  it("keeps the page as it was, restores in one undoable edit saved the ordinary way, and keeps the result", async () => {
    const controller = new ShellController();
    await openA(controller);
    typeAtEnd(" and newer words");
    await waitFor(() => expect(stored()).toContain("and newer words"), { timeout: 3000 });
    await controller.whenSaved();
    expect(versions().map((version) => version.reason)).toEqual(["before-edit"]);

    await controller.history.open("a");
    fireEvent.click(await screen.findByTestId("history-row"));
    await screen.findByTestId("history-preview");
    host().requests.length = 0;
    fireEvent.click(screen.getByTestId("history-restore"));
    await waitFor(() => expect(versions().map((version) => version.reason)).toEqual(["before-edit", "before-restore", "restored"]));
    await controller.whenSaved();

    const [original, before, restored] = versions();
    expect(before!.blocks.join()).toContain("and newer words");
    // The same blocks, as the editor writes them.
    expect(restored!.blocks.map((block) => JSON.parse(block))).toEqual(original!.blocks.map((block) => JSON.parse(block)));
    expect(shownText()).toBe("Alpha");
    expect(JSON.parse(stored())).toEqual(JSON.parse(`[${original!.blocks.join(",")}]`));
    // In that order, with the index written by the same save.
    const steps = host()
      .requests.map((request) => request.command)
      .filter((command) => command === "save_page" || command === "history_add");
    expect(steps).toEqual(["history_add", "save_page", "history_add"]);
    expect(host().workspaces.get(WS)!.index.get("a")!.text).not.toContain("newer");
    // Back to the page itself, and the editor has the keys again.
    expect(screen.queryByTestId("history-preview")).toBeNull();

    const view = editorView();
    expect(undo(view.state, view.dispatch)).toBe(true);
    expect(shownText()).toBe("Alpha and newer words");
    await waitFor(() => expect(stored()).toContain("and newer words"), { timeout: 3000 });
  });

  it("makes the version a new page right after the page, under the version's title, and leaves the page alone", async () => {
    const controller = new ShellController();
    await openA(controller);
    typeAtEnd(" edited");
    await waitFor(() => expect(stored()).toContain("edited"), { timeout: 3000 });
    await controller.whenSaved();
    await controller.history.open("a");
    fireEvent.click(await screen.findByTestId("history-row"));
    await screen.findByTestId("history-preview");
    fireEvent.click(screen.getByTestId("history-restore-copy"));
    await waitFor(() =>
      expect(
        host()
          .workspaces.get(WS)!
          .manifest.pages.map((node) => node.title),
      ).toEqual(["A", "A", "B"]),
    );
    const copy = host().workspaces.get(WS)!.manifest.pages[1]!;
    expect(copy.id).not.toBe("a");
    expect(JSON.parse(host().workspaces.get(WS)!.pages.get(copy.id)!)).toEqual([paragraph("Alpha", { id: "pa", props: STYLE })]);
    expect(stored()).toContain("edited");
    await waitFor(() => expect(controller.state.selectedId).toBe(copy.id));
  });

  it("refuses a version this version of the app cannot show, and changes nothing", async () => {
    const controller = new ShellController();
    await openA(controller);
    host().history.versions.push({
      id: "f00dfeedf00dfeed-77",
      at: Date.now(),
      reason: "edit",
      name: null,
      bytes: 30,
      title: "A",
      page: "a",
      blocks: ['{"id":"z","type":"hologram","props":{},"children":[]}'],
      node: "{}",
      path: WS,
    });
    await controller.history.restore("f00dfeedf00dfeed-77");
    expect(controller.state.error).toBe("This version holds content this version of the app cannot show (hologram)");
    expect(shownText()).toBe("Alpha");
    expect(versions().map((version) => version.reason)).toEqual(["edit"]);
  });
});
