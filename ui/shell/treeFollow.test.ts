import { beforeEach, describe, expect, it } from "vitest";
import {
  forgetRecentWorkspace,
  readStoredViewState,
  recordRecentWorkspace,
  RECENT_LIMIT,
  REMEMBERED_IDS_LIMIT,
  VIEW_STATE_PREFIX,
  type WorkspaceViewState,
} from "./recentWorkspaces";
import { ShellController } from "./ShellController";
import { withWorkspaceHost } from "./testing/workspaceHost";
import { appendNode, moveNode, removeNode, type Manifest } from "./tree";
import {
  collapsedAtOpen,
  flushTreeScroll,
  LARGE_TREE_NODES,
  rememberedTreeScroll,
  rememberTreeScroll,
  revealNode,
  scrollToShow,
  viewStateFor,
} from "./treeFollow";
import { folder, page } from "./testing/pageTree";

/** f > (f1, g > (g1, deep)), h > (h1), b — small. */
const small = (): Manifest => ({
  version: 1,
  pages: [folder("f", [page("f1"), folder("g", [page("g1"), page("deep")])]), folder("h", [page("h1")]), page("b")],
  trash: [{ node: folder("binned", [page("x")]), parentId: null, index: 0, deletedAt: 1 }],
});

/** The small tree with enough pages under "many" to pass the large-workspace line. */
const large = (): Manifest => {
  const base = small();
  const many = folder(
    "many",
    Array.from({ length: LARGE_TREE_NODES }, (_, i) => page(`p${i}`)),
  );
  return { ...base, pages: [...base.pages, many] };
};

const stored = (state: Partial<WorkspaceViewState>): WorkspaceViewState => ({ selectedId: null, collapsed: [], ...state });

beforeEach(() => {
  flushTreeScroll();
  localStorage.clear();
});

describe("the folders a workspace opens with", () => {
  it.each([
    ["a small one the first time: all open", small(), null, []],
    ["a large one the first time: every node with children closed", large(), null, ["f", "g", "h", "many"]],
    ["what was closed, stale ids left out", small(), stored({ collapsed: ["gone", "g", "h"] }), ["g", "h"]],
    ["a closed node now in the bin, so it comes back closed", small(), stored({ collapsed: ["binned"] }), ["binned"]],
    ["a large one: all but the open ones, stale ids ignored", large(), stored({ expanded: ["f", "gone", "many"] }), ["g", "h"]],
    ["a large one stored before it grew: what was closed", large(), stored({ collapsed: ["h"] }), ["h"]],
  ])("%s", (_name, manifest, view, expected) => {
    expect([...collapsedAtOpen(manifest, view)].sort()).toEqual(expected);
  });
});

describe("the view state stored", () => {
  it.each([
    [
      "a small tree: the closed nodes, in the order closed, stale ids dropped",
      small(),
      ["h", "gone", "binned", "f"],
      { collapsed: ["h", "binned", "f"] },
    ],
    ["a large tree: the open nodes with children instead", large(), ["g", "gone"], { collapsed: [], expanded: ["f", "h", "many"] }],
  ])("%s", (_name, manifest, collapsed, expected) => {
    expect(viewStateFor(manifest, "deep", new Set(collapsed), 84)).toEqual({ selectedId: "deep", scrollTop: 84, ...expected });
  });

  it.each([
    ["a page under a third-level page", (m: Manifest) => appendNode(m.pages, page("new"), "deep"), ["deep", "f", "g", "h", "many"]],
    ["the only page under a folder moved out", (m: Manifest) => moveNode(m.pages, "h1", "b", "after"), ["f", "g", "many"]],
    ["a whole subtree removed", (m: Manifest) => removeNode(m.pages, "g"), ["f", "h", "many"]],
    ["the large folder removed, so the tree is small again", (m: Manifest) => removeNode(m.pages, "many"), null],
  ])("follows the tree's shape after an edit: %s", (_name, edit, expanded) => {
    const before = large();
    // Stored once before the edit, as the shell does, so the edit meets what was kept of the shape.
    viewStateFor(before, null, new Set(), 0);
    const after = { ...before, pages: edit(before) };
    const state = viewStateFor(after, null, new Set(), 0);
    if (expanded === null) expect(state.expanded).toBeUndefined();
    else expect([...(state.expanded ?? [])].sort()).toEqual(expanded);
  });

  it("gives back the same folders when read again, in either form", () => {
    for (const manifest of [small(), large()]) {
      const closed = new Set(["g", "h"]);
      expect(collapsedAtOpen(manifest, viewStateFor(manifest, null, closed, 0))).toEqual(closed);
    }
  });

  it("keeps the newest closed nodes when more are closed than it keeps", () => {
    // A small tree with a big bin: closed nodes in the bin are kept too, up to the cap.
    const binned = Array.from({ length: REMEMBERED_IDS_LIMIT + 5 }, (_, i) => folder(`old${i}`, [page(`in${i}`)]));
    const manifest: Manifest = { ...small(), trash: binned.map((node, index) => ({ node, parentId: null, index, deletedAt: 1 })) };
    const closed = viewStateFor(manifest, null, new Set([...binned.map((node) => node.id), "f"]), 0).collapsed;
    expect(closed).toHaveLength(REMEMBERED_IDS_LIMIT);
    expect([closed[0], closed[closed.length - 1]]).toEqual(["old6", "f"]);
  });

  it.each([
    ["missing", undefined, null],
    ["malformed", "{", null],
    ["a list", "[]", null],
    ["a negative scroll offset", '{"selectedId":null,"collapsed":[],"scrollTop":-5}', stored({})],
    ["a scroll offset that is no number", '{"collapsed":[],"scrollTop":"12"}', stored({})],
    [
      "open nodes with foreign entries",
      '{"collapsed":[],"expanded":["a",1,null,"b"],"scrollTop":40}',
      stored({ expanded: ["a", "b"], scrollTop: 40 }),
    ],
  ])("reads one %s", (_name, text, expected) => {
    if (text !== undefined) localStorage.setItem(VIEW_STATE_PREFIX + "/w", text);
    expect(readStoredViewState("/w")).toEqual(expected);
  });

  it("reads no more ids than it keeps from an entry that holds too many", () => {
    const ids = Array.from({ length: REMEMBERED_IDS_LIMIT + 50 }, (_, i) => `id${i}`);
    localStorage.setItem(VIEW_STATE_PREFIX + "/w", JSON.stringify({ collapsed: ids, expanded: ids }));
    const view = readStoredViewState("/w")!;
    expect([view.collapsed.length, view.expanded!.length]).toEqual([REMEMBERED_IDS_LIMIT, REMEMBERED_IDS_LIMIT]);
  });

  it("keeps a view state only for the workspaces in the recent list", () => {
    for (let i = 0; i <= RECENT_LIMIT; i++) {
      localStorage.setItem(VIEW_STATE_PREFIX + `/w${i}`, JSON.stringify({ collapsed: ["x"] }));
      recordRecentWorkspace(`/w${i}`, i);
    }
    expect(readStoredViewState("/w0")).toBeNull();
    expect(readStoredViewState("/w1")).not.toBeNull();
    forgetRecentWorkspace("/w5");
    expect(readStoredViewState("/w5")).toBeNull();
    expect(readStoredViewState(`/w${RECENT_LIMIT}`)).not.toBeNull();
  });
});

describe("the tree's scroll offset", () => {
  it("is known at once, stored when flushed, and leaves the rest of the view state alone", () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/w", JSON.stringify({ selectedId: "b", collapsed: ["f"] }));
    rememberTreeScroll("/w", 120.6);
    rememberTreeScroll("/other", 30);
    expect(rememberedTreeScroll("/w")).toBe(121);
    expect(readStoredViewState("/w")?.scrollTop).toBeUndefined();
    flushTreeScroll();
    expect(readStoredViewState("/w")).toEqual({ selectedId: "b", collapsed: ["f"], scrollTop: 121 });
    expect(readStoredViewState("/other")).toEqual({ selectedId: null, collapsed: [], scrollTop: 30 });
  });

  it("is stored by itself a moment after scrolling stops", async () => {
    rememberTreeScroll("/w", 56);
    await expect.poll(() => readStoredViewState("/w")?.scrollTop).toBe(56);
  });
});

describe("where the tree scrolls to show a row", () => {
  // Rows of 28 pixels in a tree 280 high scrolled to 294: rows 11 to 19 whole, 10 and 20 cut.
  it.each([
    ["in sight: no jump", 15, null],
    ["the first whole one", 11, null],
    ["the last whole one", 19, null],
    ["cut at the top: pulled down just enough", 10, 280],
    ["cut at the bottom: pulled up just enough", 20, 308],
    ["far below: to the middle", 50, 1274],
    ["far above: to the middle, not past the start", 2, 0],
    ["just above: to the middle", 8, 98],
  ])("%s", (_name, index, expected) => {
    expect(scrollToShow(index, 28, 294, 280)).toBe(expected);
  });
});

describe("revealing a page", () => {
  it.each([
    ["opens its closed ancestors and nothing else", "deep", ["f", "g", "h"], ["h"]],
    ["changes nothing when they are open", "deep", ["h"], ["h"]],
    ["changes nothing for a page at the top level", "b", ["f"], ["f"]],
    ["changes nothing for a page not in the tree", "x", ["binned", "f"], ["binned", "f"]],
  ])("%s", (_name, id, collapsed, expected) => {
    const before = new Set(collapsed);
    const after = revealNode(small().pages, id, before);
    expect([...after].sort()).toEqual(expected);
    // The same set when nothing changed, so nothing is redrawn or stored.
    expect(after === before).toBe(collapsed.length === expected.length);
  });
});

describe("in the shell", () => {
  const host = withWorkspaceHost();
  let shell: ShellController;
  beforeEach(() => {
    shell = new ShellController();
  });

  it("opens a large workspace the first time with folders closed, then keeps what the user opened", async () => {
    host().add("/ws/big", large(), { deep: "[]" });
    host().add("/ws/small", small());
    await shell.switchWorkspace("/ws/big");
    expect([...shell.state.collapsed].sort()).toEqual(["f", "g", "h", "many"]);
    await shell.openPage("deep");
    expect([...shell.state.collapsed].sort()).toEqual(["h", "many"]);
    shell.toggleExpand("many");
    await shell.switchWorkspace("/ws/small");
    expect(shell.state.collapsed.size).toBe(0);
    await shell.switchWorkspace("/ws/big");
    expect(shell.state).toMatchObject({ selectedId: "deep", collapsed: new Set(["h"]) });
  });

  it("opens the folders around a page opened from elsewhere, and stores them open", async () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/small", JSON.stringify({ selectedId: null, collapsed: ["f", "g", "h", "gone"] }));
    host().add("/ws/small", small(), { deep: "[]" });
    await shell.switchWorkspace("/ws/small");
    expect([...shell.state.collapsed].sort()).toEqual(["f", "g", "h"]);
    await shell.openPage("deep");
    expect([...shell.state.collapsed]).toEqual(["h"]);
    expect(readStoredViewState("/ws/small")).toMatchObject({ selectedId: "deep", collapsed: ["h"] });
  });

  it("reopens its remembered page with the folders around it open, in a large workspace too", async () => {
    localStorage.setItem(VIEW_STATE_PREFIX + "/ws/big", JSON.stringify({ selectedId: "deep", collapsed: [], expanded: [] }));
    host().add("/ws/big", large(), { deep: "[]" });
    await shell.switchWorkspace("/ws/big");
    expect(shell.state).toMatchObject({ selectedId: "deep", collapsed: new Set(["h", "many"]) });
  });
});
