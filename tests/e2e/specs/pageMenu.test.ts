// The page menu in the real app: Duplicate and Move to… from a tree row's menu
// and the page header's, and finding an icon by name in the icon picker.

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { until } from "../harness/processes";
import { folder, openPage, openWorkspace as open, page, pageFile, paragraph, scratchWorkspaces, storedPage, treeRow as row, type TreeNode as Node } from "../harness/workspacePages";

let app: App;
beforeAll(async () => {
  app = await App.launch();
});
afterAll(async () => {
  await app?.quit();
});

const workspaces = scratchWorkspaces("menu");

const manifest = (dir: string): { pages: Node[] } => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
const openWorkspace = (dir: string) => open(app, dir);

/** The header's controls show while the pointer is over the page column. */
async function pointAtPage() {
  const column = await app.element('[data-testid="page-column"]');
  await app.session.actions([
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: column, x: 0, y: 0, duration: 0 }] },
  ]);
}

const rowTexts = (css: string) =>
  app.session.execute<string[]>(`return [...document.querySelectorAll(arguments[0])].map((row) => row.getAttribute("data-id"));`, css);

describe("Duplicate", () => {
  it("copies a page with its subpages right after it, with fresh ids and the words of each page", async () => {
    const dir = workspaces.write([page("a", [page("a1")]), page("b")], { a: [paragraph("apple words")], a1: [paragraph("inner words")] });
    await openWorkspace(dir);
    await app.rightClick(await app.element(row("a")));
    await app.click('[data-testid="menu-duplicate-subpages"]');
    const copy = await until("the copy in the manifest", async () => manifest(dir).pages.find((node) => node.title === "A (copy)"));
    expect(manifest(dir).pages.map((node) => node.title)).toEqual(["A", "A (copy)", "B"]);
    expect(copy.id).not.toBe("a");
    expect(copy.children.map((child) => child.title)).toEqual(["A1"]);
    expect(copy.children[0]!.id).not.toBe("a1");
    const file = (id: string) => storedPage(dir, id);
    expect(file(copy.id)).toEqual([paragraph("apple words")]);
    expect(file(copy.children[0]!.id)).toEqual([paragraph("inner words")]);
    // The copy opens, and the original is still there as it was.
    await app.waitForText('[data-testid="page-column"] .bn-inline-content', "apple words");
    await app.element(row(copy.id));
    expect(file("a")).toEqual([paragraph("apple words")]);
  });

  it("copies only the open page from the page header's menu", async () => {
    const dir = workspaces.write([page("a", [page("a1")])], { a: [paragraph("header words")] });
    await openWorkspace(dir);
    await openPage(app, "a");
    await pointAtPage();
    await app.click('[data-testid="page-menu"]');
    await app.click('[data-testid="menu-duplicate"]');
    const copy = await until("the copy in the manifest", async () => manifest(dir).pages[1]);
    expect(copy).toMatchObject({ title: "A (copy)", children: [] });
    expect(existsSync(pageFile(dir, copy.id))).toBe(true);
  });
});

describe("Move to…", () => {
  it("offers neither the page nor what lies inside it, and moves it where it is sent", async () => {
    const dir = workspaces.write([page("a", [page("a1")]), folder("f", [page("f1")]), page("b")]);
    await openWorkspace(dir);
    await app.rightClick(await app.element(row("a")));
    await app.click('[data-testid="menu-move-to"]');
    await app.element('[data-testid="move-to-field"]');
    expect(await rowTexts('[data-testid="move-to-row"]')).toEqual(["", "f", "f1", "b"]);
    await app.typeKeys("a1");
    await app.element('[data-testid="move-to-empty"]');
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    await until("the dialog to close", async () => (await app.session.findAll('[data-testid="move-to-field"]')).length === 0);
    expect(manifest(dir).pages.map((node) => node.id)).toEqual(["a", "f", "b"]);

    await app.rightClick(await app.element(row("b")));
    await app.click('[data-testid="menu-move-to"]');
    await app.element('[data-testid="move-to-field"]');
    await app.typeKeys("f1");
    await until("f1 first", async () => (await rowTexts('[data-testid="move-to-row"]'))[0] === "f1");
    await app.typeKeys("\uE007");
    await until("b under f1", async () => manifest(dir).pages[1]?.children[0]?.children[0]?.id === "b");
    expect(manifest(dir).pages.map((node) => node.id)).toEqual(["a", "f"]);
  });
});

describe("the icon picker", () => {
  it("finds an icon by a German word and sets it", async () => {
    const dir = workspaces.write([page("a")], { a: [paragraph("icon words")] });
    await openWorkspace(dir);
    await openPage(app, "a");
    await pointAtPage();
    await app.click('[data-testid="add-icon"]');
    await app.element('[data-testid="icon-search"]');
    await app.typeKeys("idee");
    await until("one icon left", async () => (await app.session.findAll('[data-testid="icon-choice"]')).length === 1);
    await app.click('[data-testid="icon-choice"]');
    await until("the icon in the manifest", async () => manifest(dir).pages[0]?.icon === "💡");

    await app.click('[data-testid="page-icon"]');
    await app.typeKeys("zebra");
    await app.element('[data-testid="icon-no-matches"]');
  });
});
