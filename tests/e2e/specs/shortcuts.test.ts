// The shell's keyboard shortcuts in the real app: the quick switcher, new page,
// zoom, sidebar, search focus, the shortcuts sheet, Escape on the top bar's
// menus, the window title and quitting through the save flush.

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { treeRow } from "../harness/workspacePages";
import { CONTROL, ENTER, editorPage, text } from "./editorPage";

const SHIFT = "\uE008";
const ESCAPE = "\uE00C";

let app: App;
const { openEditor, keys, caretAtEnd, savedDoc, releaseInput, workspace } = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

/** Keys held down together, let go in the opposite order. */
async function chord(...held: string[]) {
  const actions = [...held.map((value) => ({ type: "keyDown", value })), ...[...held].reverse().map((value) => ({ type: "keyUp", value }))];
  await app.session.actions([{ type: "key", id: "kb", actions }]);
  await releaseInput();
}

const present = (css: string) => app.session.execute<boolean>(`return !!document.querySelector(arguments[0])`, css);
const focused = (css: string) => app.session.execute<boolean>(`return document.activeElement?.matches(arguments[0]) ?? false`, css);
const rowIds = () => app.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid="switcher-row"]')].map((row) => row.dataset.id)`);
const manifest = () => JSON.parse(readFileSync(join(workspace(), "manifest.json"), "utf8"));
const workspaceName = () => workspace().split("/").pop()!;

/** Names of the visible windows on this display whose title ends with the product's name. */
function windowNames(): string[] {
  try {
    const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Folvane Docs$"], { encoding: "utf8" }).split("\n").filter(Boolean);
    return ids.map((id) => execFileSync("xdotool", ["getwindowname", id], { encoding: "utf8" }).trim());
  } catch {
    return [];
  }
}

describe.runIf(engine === "webkit")("the shell's keyboard shortcuts", () => {
  it("names the open page and the workspace in the window title", async () => {
    await openEditor({}, "page-two");
    const expected = `Meeting notes — ${workspaceName()} — Folvane Docs`;
    await until("the document title", async () => (await app.session.execute<string>("return document.title")) === expected);
    await until("the window's title", async () => windowNames().includes(expected));
  });

  it("opens the quick switcher with Control+P, finds a page by part of its title and opens it with Enter", async () => {
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "one" }] }, "page-one");
    await chord(CONTROL, "p");
    await until("the switcher's field focused", () => focused('[data-testid="switcher-field"]'));
    await keys("bnch");
    await until("the bench page first", async () => (await rowIds())[0] === "page-three");
    await keys(ENTER);
    await app.element(`${treeRow("page-three")}[aria-selected="true"]`);
    expect(await present('[data-testid="switcher-overlay"]')).toBe(false);
  });

  it("opens the quick switcher with Control+K inside the editor too, lists the last page first and closes on Escape", async () => {
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "one" }] }, "page-two");
    await app.click(treeRow("page-one"));
    await caretAtEnd("a");
    await chord(CONTROL, "k");
    await until("the switcher's field focused", () => focused('[data-testid="switcher-field"]'));
    expect(await rowIds()).toEqual(["page-one", "page-two", "page-three"]);
    await keys(ESCAPE);
    await until("the switcher gone", async () => !(await present('[data-testid="switcher-overlay"]')));
    // The editor keeps its text: Control+K made no link of it.
    await keys("!");
    expect(text((await savedDoc("page-one"))[0])).toBe("one!");
  });

  it("makes a new page right after the open one with Control+N, its title ready to type", async () => {
    await openEditor({}, "page-one");
    await chord(CONTROL, "n");
    const ids = await until("the new page in the manifest", () => {
      const pages = manifest().pages.map((node: { id: string }) => node.id);
      return pages.length === 4 ? pages : undefined;
    });
    expect([ids[0], ids[2], ids[3]]).toEqual(["page-one", "page-two", "page-three"]);
    await app.element(`${treeRow(ids[1])}[aria-selected="true"]`);
  });

  it("zooms with Control+= and Control+-, back to 100 % with Control+0", async () => {
    await openEditor({}, "page-one");
    const zoom = () => app.session.execute<string>(`return document.getElementById("root").style.getPropertyValue("--zoom")`);
    await chord(CONTROL, "=");
    await chord(CONTROL, "=");
    await until("zoom 120 %", async () => (await zoom()) === "1.2");
    await chord(CONTROL, "-");
    await until("zoom 110 %", async () => (await zoom()) === "1.1");
    await chord(CONTROL, "0");
    await until("zoom 100 %", async () => (await zoom()) === "1");
  });

  it("folds the sidebar with Control+\\ and opens it again to focus the search with Control+Shift+F", async () => {
    await openEditor({}, "page-one");
    await chord(CONTROL, "\\");
    await until("the sidebar folded", async () => !(await present('[data-testid="search-field"]')));
    await chord(CONTROL, SHIFT, "f");
    await until("the search box focused", () => focused('[data-testid="search-field"]'));
    await keys("bench");
    await until("a search for what was typed", async () => (await app.session.execute<string>(`return document.querySelector('[data-testid="search-field"]').value`)) === "bench");
  });

  it("lists the shortcuts with Control+/ and closes the sheet on Escape", async () => {
    await openEditor({}, "page-one");
    await chord(CONTROL, "/");
    const sheet = await app.waitForText('[data-testid="shortcuts-sheet"]', /Go to a page by its title/);
    expect(sheet).toMatch(/Bold/);
    await keys(ESCAPE);
    await until("the sheet gone", async () => !(await present('[data-testid="shortcuts-sheet"]')));
  });

  it.each([["file"], ["view"]])("closes the top bar's %s menu on Escape, so the next click lands on the page", async (name) => {
    await openEditor({}, "page-one");
    await app.click(`[data-testid="topbar-${name}"]`);
    await app.element(`[data-testid="${name}-menu"]`);
    await keys(ESCAPE);
    await until(`the ${name} menu closed`, async () => !(await present(`[data-testid="${name}-menu"]`)));
    await app.click(treeRow("page-two"));
    await app.element(`${treeRow("page-two")}[aria-selected="true"]`);
  });
});

describe("opening a search result", () => {
  it("counts the pages that matched, then marks the first match in the page and scrolls to it", async () => {
    const lines = Array.from({ length: 80 }, (_, index) => ({
      id: `l${index}`,
      type: "paragraph",
      content: index === 70 ? "the zephyr blows here" : `line ${index} of filler text`,
    }));
    await openEditor({ "page-three": lines }, "page-one");
    const plain = lines.map((line) => line.content).join("\n");
    const stored = JSON.stringify(lines.map((line) => ({ ...line, content: [{ type: "text", text: line.content, styles: {} }], children: [] })));
    await app.invoke("save_page", { path: workspace(), id: "page-three", content: stored, title: "Bench page", text: plain, links: [] });
    await app.click('[data-testid="search-field"]');
    await keys("zephyr");
    await app.waitForText('[data-testid="search-count"]', "1 page");
    await app.click('[data-testid="search-hit"]');
    const mark = await until("the match marked in view", async () =>
      (await app.session.execute<{ text: string; inView: boolean } | null>(
        `const highlight = CSS.highlights?.get("fv-search-match");
         const range = highlight && [...highlight][0];
         if (!range) return null;
         const box = range.getBoundingClientRect();
         return { text: range.toString(), inView: box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0 };`,
      )) ?? undefined,
    );
    expect(mark).toEqual({ text: "zephyr", inView: true });
  });
});

describe.runIf(engine === "webkit")("quitting with Control+Q", () => {
  it("keeps keystrokes typed just before and closes the window", async () => {
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "draft" }] }, "page-one");
    await caretAtEnd("a");
    await keys(" final");
    await chord(CONTROL, "q");
    const doc = await savedDoc("page-one", (saved) => text(saved[0]) === "draft final");
    expect(text(doc[0])).toBe("draft final");
    await until("the window gone", async () => windowNames().length === 0);
  });
});
