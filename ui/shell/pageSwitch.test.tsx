// The real page editor in the shell, kept across page switches: what is typed lands in the
// page it was typed in, and nothing of one page (its words, its undo history) reaches the next.

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { PageEditor } from "../editor/PageEditor";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./recentWorkspaces";
import { editorView as view, typeAtEnd as typeText } from "./testing/editorView";
import { page, paragraph } from "./testing/pageTree";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";

const STYLE = { textColor: "default", backgroundColor: "default", textAlignment: "left" };

const host = withWorkspaceHost();

afterEach(() => cleanup());

const shownText = () => view().state.doc.textContent;
let notes: { pages: Map<string, string> };
const stored = (id: string) => notes.pages.get(id) ?? "";

async function openNotes() {
  notes = host().add(
    "/home/ana/Notes",
    { version: 1, pages: [page("a"), page("b")] },
    {
      a: JSON.stringify([paragraph("Alpha", { id: "pa", props: STYLE })]),
      b: JSON.stringify([paragraph("Beta", { id: "pb", props: STYLE })]),
    },
  );
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PageEditor} />, { container: root });
  await screen.findByTestId("page-count");
}

async function open(title: string, text: string) {
  fireEvent.click(screen.getByText(title));
  await waitFor(() => expect(document.querySelector('[data-testid="page-column"] .ProseMirror')).not.toBeNull());
  await waitFor(() => expect(shownText()).toContain(text));
}

describe("one editor across page switches", () => {
  it("saves what was typed into the page it was typed in, with the next page's read still on its way", async () => {
    await openNotes();
    await open("A", "Alpha");
    const editorElement = document.querySelector(".ProseMirror");
    const slowB = deferred();
    host().before.set("read_page", async (args) => {
      if (args.id === "b") await slowB.promise;
    });
    typeText("X");
    fireEvent.click(screen.getByText("B"));
    // While B is read: nothing shows, and nothing can be typed into what is hidden.
    await waitFor(() => expect(screen.getByTestId("page-loading")).toBeTruthy());
    expect(screen.queryByTestId("page-column")).toBeNull();
    expect(editorElement?.closest(".fv-page-column")?.hasAttribute("inert")).toBe(true);
    await waitFor(() => expect(stored("a")).toContain("AlphaX"));
    slowB.resolve();
    await open("B", "Beta");
    // The same editor, now on B.
    expect(document.querySelector(".ProseMirror")).toBe(editorElement);
    typeText("Y");
    fireEvent.click(screen.getByText("A"));
    await open("A", "AlphaX");
    await waitFor(() => expect(stored("b")).toContain("BetaY"));
    expect(stored("a")).not.toContain("Beta");
    expect(stored("b")).not.toContain("Alpha");
  });

  it("saves nothing of an edit that reaches the hidden editor while the next page is read", async () => {
    await openNotes();
    await open("A", "Alpha");
    const slowB = deferred();
    host().before.set("read_page", async (args) => {
      if (args.id === "b") await slowB.promise;
    });
    fireEvent.click(screen.getByText("B"));
    await screen.findByTestId("page-loading");
    act(() => typeText("Q"));
    slowB.resolve();
    await open("B", "Beta");
    await act(() => new Promise((resolve) => setTimeout(resolve, 800)));
    expect(shownText()).toBe("Beta");
    expect(host().requests.filter((request) => request.command === "save_page")).toHaveLength(0);
  });

  it("starts each page with its own undo history and the cursor at its start", async () => {
    await openNotes();
    await open("A", "Alpha");
    typeText("X");
    fireEvent.click(screen.getByText("B"));
    await open("B", "Beta");
    expect(view().state.selection.from).toBe(3);
    fireEvent.keyDown(view().dom, { key: "z", code: "KeyZ", ctrlKey: true });
    expect(shownText()).toBe("Beta");
    await act(() => new Promise((resolve) => setTimeout(resolve, 800)));
    expect(host().requests.filter((request) => request.command === "save_page" && request.args.id === "b")).toHaveLength(0);
    expect(stored("a")).toContain("AlphaX");
    // Undo itself works there: it takes back what was typed into this page.
    typeText("Y");
    expect(shownText()).toBe("BetaY");
    fireEvent.keyDown(view().dom, { key: "z", code: "KeyZ", ctrlKey: true });
    expect(shownText()).toBe("Beta");
  });
});
