// The shell asks the editor for its last edits whenever it leaves a page, and waits for the answer:
// nothing here counts on the editor's own teardown, nor on the order the page column is taken down in.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useEffect, useRef, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Block } from "../editor/document";
import type { PageEditorProps } from "../editor/PageEditor";
import { flushPendingSaves } from "../foundations/windowLifecycle";
import { App } from "./App";
import { LAST_WORKSPACE_KEY } from "./recentWorkspaces";
import { ShellController } from "./ShellController";
import { withWorkspaceHost } from "./testing/workspaceHost";
import type { Manifest, PageNode } from "./tree";

const page = (id: string): PageNode => ({ id, title: id.toUpperCase(), kind: "page", children: [] });
const twoPages = (): Manifest => ({ version: 1, pages: [page("a"), page("b")] });
const paragraph = (text: string): Block => ({
  id: "p",
  type: "paragraph",
  props: {},
  content: [{ type: "text", text, styles: {} }],
  children: [],
});

const host = withWorkspaceHost();
afterEach(() => cleanup());

/**
 * An editor that saves only when the shell asks for the hand-over: no timed save, nothing when it
 * goes inactive, nothing when it is torn down. Its hand-over answers once `gate` lets it.
 */
function handOverOnly(gate: () => Promise<void> = async () => {}) {
  function Page({ initialContent, onSave, registerHandOver, active }: PageEditorProps) {
    const first = initialContent?.[0]?.content;
    const [text, setText] = useState(Array.isArray(first) ? String((first[0] as { text?: string } | undefined)?.text ?? "") : "");
    const latest = useRef(text);
    const dirty = useRef(false);
    useEffect(
      () =>
        registerHandOver?.(async (options) => {
          await gate();
          if (!dirty.current) return;
          dirty.current = false;
          await onSave([paragraph(latest.current)], options);
        }),
      // One registration for the editor's life, like the real one.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      [],
    );
    if (!active) return null;
    return (
      <input
        data-testid="editor-line"
        value={text}
        onChange={(event) => {
          latest.current = event.target.value;
          dirty.current = true;
          setText(event.target.value);
        }}
      />
    );
  }
  return function HandOverOnlyEditor(props: PageEditorProps) {
    return <Page key={props.loadKey} {...props} />;
  };
}

async function startOn(editor: ReturnType<typeof handOverOnly>) {
  const ws = host().add("/home/ana/Notes", twoPages(), { a: "[]", b: "[]" });
  host().add("/home/ana/Other", { version: 1, pages: [] });
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const controller = new ShellController();
  const root = document.getElementById("root")!;
  render(<App root={root} controller={controller} pageEditor={editor} />, { container: root });
  await screen.findByTestId("page-count");
  fireEvent.click(screen.getByText("A"));
  fireEvent.change(await screen.findByTestId("editor-line"), { target: { value: "last words" } });
  return { ws, controller };
}

/** Where in the requests so far the first one of `command` matching `args` went, or -1. */
function requestIndex(command: string, matches: (args: Record<string, unknown>) => boolean = () => true): number {
  return host().requests.findIndex((request) => request.command === command && matches(request.args as Record<string, unknown>));
}
const savedA = (args: Record<string, unknown>) => args.id === "a" && String(args.content).includes("last words");

describe("leaving a page takes the editor's last edits first", () => {
  it.each([
    ["opening another page", (c: ShellController) => c.openPage("b"), () => requestIndex("read_page", (args) => args.id === "b")],
    [
      "opening another workspace",
      (c: ShellController) => c.switchWorkspace("/home/ana/Other"),
      () => requestIndex("open_workspace", (args) => args.path === "/home/ana/Other"),
    ],
  ])("%s: the page is saved before the next read", async (_, leave, nextRead) => {
    const { ws, controller } = await startOn(handOverOnly());
    await act(() => leave(controller));
    expect(ws.pages.get("a")).toContain("last words");
    expect(requestIndex("save_page", savedA)).toBeGreaterThanOrEqual(0);
    expect(requestIndex("save_page", savedA)).toBeLessThan(nextRead());
  });

  it.each([
    ["the page goes to the bin", (c: ShellController) => c.moveToBin("a")],
    ["the editor is made anew", (c: ShellController) => c.recreateEditor()],
    ["the window closes", () => flushPendingSaves()],
  ])("%s: the page is saved", async (_, leave) => {
    const { ws, controller } = await startOn(handOverOnly());
    await act(() => leave(controller));
    await waitFor(() => expect(ws.pages.get("a")).toContain("last words"));
  });

  it("waits for the hand-over's answer before it reads the next page", async () => {
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let asked = false;
    const { ws, controller } = await startOn(
      handOverOnly(() => {
        asked = true;
        return held;
      }),
    );
    const opening = controller.openPage("b");
    await waitFor(() => expect(asked).toBe(true));
    // Long enough for the shell to go on, had it not waited.
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(requestIndex("read_page", (args) => args.id === "b")).toBe(-1);
    release();
    await act(() => opening);
    expect(ws.pages.get("a")).toContain("last words");
    expect(requestIndex("save_page", savedA)).toBeLessThan(requestIndex("read_page", (args) => args.id === "b"));
  });
});
