// The page menu's Duplicate and Move to… against the loopback host: what lands
// in the manifest and the page files, and what a failure leaves behind.

import { beforeEach, describe, expect, it } from "vitest";
import { setCurrentLanguage } from "../foundations/translate";
import { withMovedUnder } from "./manifestEdits";
import { copyTree, relinkedDocument, renamedHeadingDocument, retitledDocument } from "./pageCopies";
import { ShellController } from "./ShellController";
import { rowMenu, type MenuActions } from "./shellMenus";
import { withWorkspaceHost } from "./testing/workspaceHost";
import { collectPageIds, findNode, locateNode, type Manifest, type PageNode } from "./tree";
import { folder, page } from "./testing/pageTree";

const text = (value: string) => ({ type: "text", text: value, styles: {} });
const heading = (value: string) => ({ type: "heading", props: { level: 1 }, content: [text(value)], children: [] });
const linkTo = (pageId: string, label = "Linked") => ({ type: "paragraph", content: [{ type: "pageLink", props: { pageId, label } }], children: [] });

const host = withWorkspaceHost();
const PATH = "/ws/notes";

const notes = (): Manifest => ({
  version: 1,
  pages: [
    page("a", [page("a1", [page("a11")]), folder("af", [page("a2")])]),
    { ...page("b"), icon: "📘", tags: ["draft"], cover: "assets/b-12345678.png" },
    folder("f", [page("f1")]),
  ],
});

let shell: ShellController;
beforeEach(() => {
  setCurrentLanguage("en");
  shell = new ShellController();
});

async function open(pages: Record<string, string> = {}) {
  const ws = host().add(PATH, notes(), pages);
  await shell.switchWorkspace(PATH);
  return ws;
}

const sent = (name: string) => host().requests.filter((request) => request.command === name);
const rootTitles = (manifest: Manifest | null) => manifest!.pages.map((node) => node.title);

describe("copying a subtree", () => {
  let counter: number;
  const newId = () => `n${++counter}`;
  beforeEach(() => (counter = 0));

  it.each([
    ["the page alone", false, ["n1"], { a: "n1" }],
    ["the page with its subpages, folders kept as folders", true, ["n1", "n2", "n3", "n4", "n5"], { a: "n1", a1: "n2", a11: "n3", a2: "n5" }],
  ])("copies %s with fresh ids", (_name, subpages, ids, pageIds) => {
    const original = notes().pages[0]!;
    const { node, pageIds: mapping } = copyTree(original, "A (copy)", subpages, newId);
    const all: string[] = [];
    const walk = (list: PageNode[]) => list.forEach((each) => (all.push(each.id), walk(each.children)));
    walk([node]);
    expect(all).toEqual(ids);
    expect(Object.fromEntries(mapping)).toEqual(pageIds);
    expect(node.title).toBe("A (copy)");
    if (subpages) expect(findNode([node], "n4")).toMatchObject({ kind: "folder", title: "AF" });
  });

  it("keeps icon, cover and tags without sharing the tag list with the original", () => {
    const original = notes().pages[1]!;
    const { node } = copyTree(original, "B (copy)", false, newId);
    expect(node).toEqual({ ...original, id: "n1", title: "B (copy)" });
    expect(node.tags).not.toBe(original.tags);
  });

  it("points links between copied pages at the copies and leaves every other link and unknown item alone", () => {
    const unknown = { type: "futureBlock", props: { pageId: "a1" }, content: [{ type: "pageLink", props: { pageId: "a1", label: "x" } }] };
    const blocks = [linkTo("a1"), linkTo("elsewhere"), unknown] as never[];
    const relinked = relinkedDocument(blocks, new Map([["a1", "n2"]]));
    expect(relinked).toEqual([
      linkTo("n2"),
      linkTo("elsewhere"),
      { ...unknown, content: [{ type: "pageLink", props: { pageId: "n2", label: "x" } }] },
    ]);
    expect(blocks[0]).toEqual(linkTo("a1"));
  });

  it.each([
    ["a heading naming the page gets the suffix", [heading("Plan")], "Plan", [{ ...heading("Plan"), content: [text("Plan"), text(" (copy)")] }]],
    ["a heading saying something else stays", [heading("Other")], "Plan", [heading("Other")]],
    ["a paragraph first stays", [linkTo("x")], "Plan", [linkTo("x")]],
    ["an empty heading stays", [heading("")], "", [heading("")]],
    [
      "a heading holding a link stays",
      [{ ...heading(""), content: [{ type: "pageLink", props: { pageId: "x", label: "Plan" } }] }],
      "Plan",
      [{ ...heading(""), content: [{ type: "pageLink", props: { pageId: "x", label: "Plan" } }] }],
    ],
  ])("retitles the copied document: %s", (_name, blocks, title, expected) => {
    expect(retitledDocument(blocks as never[], title, " (copy)")).toEqual(expected);
  });
});

describe("renaming a page that begins with a heading", () => {
  const bold = { type: "text", text: "Old plan", styles: { bold: true } };
  const pageLink = { type: "pageLink", props: { pageId: "x", label: "Plan" } };
  it.each([
    [
      "the heading takes the new name, in its first run's styles",
      [{ ...heading(""), content: [bold, text(" v2")] }, linkTo("x")],
      [{ ...heading(""), content: [{ ...bold, text: "Roadmap" }] }, linkTo("x")],
    ],
    ["a heading already reading so stays as it is", [heading("Roadmap ")], [heading("Roadmap ")]],
    ["an empty heading takes the name", [heading("")], [{ ...heading(""), content: [{ type: "text", text: "Roadmap", styles: {} }] }]],
    ["a heading holding a link is not rewritten", [{ ...heading(""), content: [pageLink] }], "items"],
    ["a paragraph first keeps the name without a heading", [linkTo("x")], null],
    ["an empty page too", [], null],
  ])("%s", (_name, blocks, expected) => {
    expect(renamedHeadingDocument(blocks as never[], "Roadmap")).toEqual(expected);
  });
});

describe("duplicating from the page menu", () => {
  it("writes a copy of the page alone right after it and opens it", async () => {
    const ws = await open({ a: JSON.stringify([heading("A"), linkTo("a1")]) });
    await shell.duplicate("a", false);
    const copy = shell.state.manifest!.pages[1]!;
    expect(rootTitles(shell.state.manifest)).toEqual(["A", "A (copy)", "B", "F"]);
    expect(copy.children).toEqual([]);
    expect(ws.manifest.pages[1]).toEqual(copy);
    expect(copy.id).toMatch(/^[0-9a-f-]{36}$/);
    // The heading carries the copy's name, and the link to a page not copied still goes to the original.
    expect(JSON.parse(ws.pages.get(copy.id)!)).toEqual([{ ...heading("A"), content: [text("A"), text(" (copy)")] }, linkTo("a1")]);
    expect(ws.index.get(copy.id)).toEqual({ title: "A (copy)", text: "A (copy)\nLinked\n", links: ["a1"] });
    expect(shell.state.selectedId).toBe(copy.id);
  });

  it("copies the subpages with fresh ids when asked, linking the copies among themselves", async () => {
    const ws = await open({ a: JSON.stringify([linkTo("a11")]), a11: JSON.stringify([linkTo("a")]), a2: "" });
    await shell.duplicate("a", true);
    const copy = shell.state.manifest!.pages[1]!;
    const copiedIds = collectPageIds(copy);
    expect(copiedIds).toHaveLength(4);
    for (const id of copiedIds) expect(collectPageIds(notes().pages[0]!)).not.toContain(id);
    const [top, , deep, fromFolder] = copiedIds;
    expect(JSON.parse(ws.pages.get(top!)!)).toEqual([linkTo(deep!)]);
    expect(JSON.parse(ws.pages.get(deep!)!)).toEqual([linkTo(top!)]);
    // A page with no stored words gets none either, and a page the original never saved is still written.
    expect(ws.pages.get(fromFolder!)).toBe("");
    expect(ws.index.get(deep!)?.title).toBe("A11");
    expect(ws.pages.get("a")).toBe(JSON.stringify([linkTo("a11")]));
  });

  it("copies a folder with what it holds and opens nothing", async () => {
    const ws = await open({ f1: JSON.stringify([heading("F1")]) });
    await shell.duplicate("f", false);
    const copy = shell.state.manifest!.pages[3]!;
    expect(copy).toMatchObject({ kind: "folder", title: "F (copy)" });
    expect(copy.children.map((child) => child.title)).toEqual(["F1"]);
    expect(JSON.parse(ws.pages.get(copy.children[0]!.id)!)).toEqual([heading("F1")]);
    expect(shell.state.selectedId).toBeNull();
  });

  it("names the copy in German in a German interface", async () => {
    setCurrentLanguage("de");
    await open();
    await shell.duplicate("b", false);
    expect(rootTitles(shell.state.manifest)).toEqual(["A", "B", "B (Kopie)", "F"]);
  });

  it("writes nothing to the tree when a page cannot be read, and removes the copies already written", async () => {
    const ws = await open({ a: "[]", a1: "[]", a11: "[]" });
    host().before.set("read_page", (args) => (args.id === "a11" ? { error: "Permission denied" } : undefined));
    await shell.duplicate("a", true);
    expect(shell.state.error).toBe("Permission denied");
    expect(rootTitles(shell.state.manifest)).toEqual(["A", "B", "F"]);
    expect(ws.manifest).toEqual(notes());
    expect([...ws.pages.keys()].sort()).toEqual(["a", "a1", "a11"]);
    expect(sent("delete_page")).toHaveLength(2);
  });

  it("does nothing for a node no longer in the tree", async () => {
    await open();
    await shell.duplicate("gone", true);
    expect(sent("save_page")).toEqual([]);
    expect(sent("save_manifest_if_unchanged")).toEqual([]);
  });
});

describe("moving from the page menu", () => {
  it.each([
    ["into a folder, at its end", "b", "f", ["f", 1]],
    ["into a page", "a2", "b", ["b", 0]],
    ["to the top level, at its end", "a11", null, [null, 3]],
  ] as const)("moves a node %s", async (_name, moved, parent, [parentId, index]) => {
    const ws = await open();
    await shell.moveUnder(moved, parent);
    expect(locateNode(shell.state.manifest!.pages, moved)).toEqual({ parentId, index });
    expect(locateNode(ws.manifest.pages, moved)).toEqual({ parentId, index });
  });

  it.each([
    ["into itself", "a", "a"],
    ["into its own descendant", "a", "a11"],
    ["when it is gone", "gone", "f"],
  ])("changes and writes nothing when moving %s", async (_name, moved, parent) => {
    await open();
    await shell.moveUnder(moved, parent);
    expect(shell.state.manifest).toEqual(notes());
    expect(sent("save_manifest_if_unchanged")).toEqual([]);
  });

  it("expands a collapsed target", async () => {
    await open();
    shell.toggleExpand("f");
    await shell.moveUnder("b", "f");
    expect(shell.state.collapsed.has("f")).toBe(false);
  });

  it("keeps the same manifest for a move to the top level of a node not in the tree", () => {
    const manifest = notes();
    expect(withMovedUnder(manifest, "gone", null)).toBe(manifest);
  });
});

describe("the page menu", () => {
  const chosen: string[] = [];
  const actions = {
    duplicate: (id: string, subpages: boolean) => chosen.push(`duplicate ${id} ${subpages}`),
    moveTo: (node: PageNode) => chosen.push(`move ${node.id}`),
  } as unknown as MenuActions;
  beforeEach(() => (chosen.length = 0));

  it.each([
    ["a page without subpages", page("p"), ["duplicate p false", "move p"]],
    ["a page with subpages", page("p", [page("q")]), ["duplicate p false", "duplicate p true", "move p"]],
    ["a folder, whose copy holds its contents", folder("f", [page("q")]), ["duplicate f true", "move f"]],
  ])("offers for %s", (_name, node, expected) => {
    for (const item of rowMenu(node, actions)) {
      if (item.testId?.startsWith("menu-duplicate") || item.testId === "menu-move-to") item.action?.();
    }
    expect(chosen).toEqual(expected);
  });
});
