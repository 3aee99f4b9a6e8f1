// The real page editor in the shell while the user types without a pause: the words reach the
// page file as the typing goes on, and a slow save never has a second copy of the page queued
// up behind it.

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AUTOSAVE_LONGEST_WAIT_MS } from "../editor/autosaveSchedule";
import { PageEditor } from "../editor/PageEditor";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./recentWorkspaces";
import { editorView as view, typeAtEnd as typeChar } from "./testing/editorView";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";

const host = withWorkspaceHost();

afterEach(() => cleanup());

const KEY_GAP_MS = 100;

const pageSaves = () => host().requests.filter((request) => request.command === "save_page");
const savedText = (index: number) => {
  const content = JSON.parse(String(pageSaves()[index]!.args.content)) as { content: { text: string }[] }[];
  return content[0]!.content.map((run) => run.text).join("");
};

/** One key every KEY_GAP_MS for `ms`, never pausing; returns the text typed. */
async function typeSteadily(ms: number, from = 0): Promise<string> {
  let typed = "";
  for (let i = 0; i * KEY_GAP_MS < ms; i++) {
    const char = "abcdefghijklmnopqrstuvwxyz"[(from + i) % 26]!;
    act(() => typeChar(char));
    typed += char;
    await act(() => new Promise((resolve) => setTimeout(resolve, KEY_GAP_MS)));
  }
  return typed;
}

async function openPage() {
  const notes = host().add(
    "/home/ana/Notes",
    { version: 1, pages: [{ id: "a", title: "A", kind: "page", children: [] }] },
    {
      a: JSON.stringify([
        {
          id: "pa",
          type: "paragraph",
          props: { textColor: "default", backgroundColor: "default", textAlignment: "left" },
          content: [{ type: "text", text: "Alpha", styles: {} }],
          children: [],
        },
      ]),
    },
  );
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PageEditor} />, { container: root });
  await screen.findByTestId("page-count");
  fireEvent.click(screen.getByText("A"));
  await waitFor(() => expect(view().state.doc.textContent).toContain("Alpha"));
  return notes;
}

describe("typing without a pause", () => {
  it("saves while the typing goes on, not only once it stops", { timeout: 20_000 }, async () => {
    const notes = await openPage();
    const typed = await typeSteadily(AUTOSAVE_LONGEST_WAIT_MS + 700);
    // Still typing, never 600 ms quiet: a save has gone out all the same, with the keys up to then.
    expect(pageSaves().length).toBeGreaterThanOrEqual(1);
    const first = savedText(0);
    expect(("Alpha" + typed).startsWith(first)).toBe(true);
    expect(first.length).toBeGreaterThan("Alpha".length);
    expect(first.length).toBeLessThan(("Alpha" + typed).length);
    // And the pause at the end saves the rest.
    await waitFor(() => expect(notes.pages.get("a")).toContain("Alpha" + typed));
  });

  it("starts no second save of the page while a slow one still runs, and the next as soon as it is done", { timeout: 30_000 }, async () => {
    const notes = await openPage();
    const slow = deferred();
    host().before.set("save_page", async () => {
      host().before.delete("save_page");
      await slow.promise;
    });
    const typed = await typeSteadily(2 * AUTOSAVE_LONGEST_WAIT_MS + 1000);
    // Two longest waits and a pause have come and gone behind the slow save: still only it.
    await act(() => new Promise((resolve) => setTimeout(resolve, 800)));
    expect(pageSaves()).toHaveLength(1);
    slow.resolve();
    // The keys typed meanwhile go in one save, right after.
    await waitFor(() => expect(pageSaves()).toHaveLength(2));
    expect(savedText(1)).toBe("Alpha" + typed);
    await waitFor(() => expect(notes.pages.get("a")).toContain("Alpha" + typed));
    await act(() => new Promise((resolve) => setTimeout(resolve, 800)));
    expect(pageSaves()).toHaveLength(2);
  });
});
