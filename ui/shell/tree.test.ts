import { describe, expect, it } from "vitest";
import {
  appendNode,
  collectPageIds,
  countTags,
  dropPosition,
  findNode,
  flattenPages,
  insertNodeAt,
  locateNode,
  moveNode,
  nodeIndex,
  nodesWithTag,
  patchNode,
  placeNode,
  removeNode,
  renameNode,
  type PageNode,
} from "./tree";
import { folder, page } from "./testing/pageTree";

// a
//   a1
//   a2
// f (folder)
//   f1
//   g (folder)
//     g1
// b
function sample(): PageNode[] {
  return [page("a", [page("a1"), page("a2")]), folder("f", [page("f1"), folder("g", [page("g1")])]), page("b")];
}

const ids = (tree: PageNode[]): string => tree.map((node) => (node.children.length ? `${node.id}(${ids(node.children)})` : node.id)).join(" ");

describe("tree operations leave their input alone and share what they did not change", () => {
  it.each([
    ["appendNode", (t: PageNode[]) => appendNode(t, page("n"), "g")],
    ["removeNode", (t: PageNode[]) => removeNode(t, "g1")],
    ["renameNode", (t: PageNode[]) => renameNode(t, "g1", "New")],
    ["patchNode", (t: PageNode[]) => patchNode(t, "g1", { icon: "🌱" })],
    ["insertNodeAt", (t: PageNode[]) => insertNodeAt(t, page("n"), "g", 0)!],
    ["moveNode", (t: PageNode[]) => moveNode(t, "g1", "f1", "before")],
  ])("%s", (_name, operation) => {
    const tree = sample();
    const before = JSON.stringify(tree);
    const after = operation(tree);
    expect(JSON.stringify(tree)).toBe(before);
    expect(after).not.toBe(tree);
    // The branch that was not on the path is the very same object.
    expect(after[0]).toBe(tree[0]);
    expect(after[2]).toBe(tree[2]);
  });
});

describe("finding and locating", () => {
  it("finds nodes at any depth, the first in pre-order for a duplicate id", () => {
    const tree = [page("x", [page("d", [], { title: "deep" })]), page("d", [], { title: "shallow" })];
    expect(findNode(tree, "d")?.title).toBe("deep");
    expect(findNode(tree, "none")).toBeUndefined();
  });

  it("indexes every node as findNode finds it, and a changed tree gets an index of its own", () => {
    const tree = [page("x", [page("d", [], { title: "deep" })]), page("d", [], { title: "shallow" }), folder("f", [page("f1")])];
    const index = nodeIndex(tree);
    expect(index.get("d")?.title).toBe("deep");
    expect([...index.keys()]).toEqual(["x", "d", "f", "f1"]);
    for (const id of index.keys()) expect(index.get(id)).toBe(findNode(tree, id));
    const renamed = renameNode(tree, "f1", "Renamed");
    expect(nodeIndex(renamed).get("f1")?.title).toBe("Renamed");
    expect(nodeIndex(tree).get("f1")?.title).not.toBe("Renamed");
    expect(nodeIndex(removeNode(tree, "f")).has("f1")).toBe(false);
  });

  it("locates a node by parent and index", () => {
    const tree = sample();
    expect(locateNode(tree, "b")).toEqual({ parentId: null, index: 2 });
    expect(locateNode(tree, "g1")).toEqual({ parentId: "g", index: 0 });
    expect(locateNode(tree, "g")).toEqual({ parentId: "f", index: 1 });
    expect(locateNode(tree, "none")).toBeUndefined();
  });
});

describe("changing the tree", () => {
  it.each([
    ["appends at the root", appendNode(sample(), page("n"), null), "a(a1 a2) f(f1 g(g1)) b n"],
    ["appends under a parent", appendNode(sample(), page("n"), "g"), "a(a1 a2) f(f1 g(g1 n)) b"],
    ["leaves the node out under a missing parent", appendNode(sample(), page("n"), "zz"), "a(a1 a2) f(f1 g(g1)) b"],
    ["removes a subtree", removeNode(sample(), "f"), "a(a1 a2) b"],
    ["removes nothing for an unknown id", removeNode(sample(), "zz"), "a(a1 a2) f(f1 g(g1)) b"],
    ["inserts at an index", insertNodeAt(sample(), page("n"), "a", 1)!, "a(a1 n a2) f(f1 g(g1)) b"],
    ["clamps an index beyond the end", insertNodeAt(sample(), page("n"), "a", 9)!, "a(a1 a2 n) f(f1 g(g1)) b"],
    ["clamps a negative index", insertNodeAt(sample(), page("n"), null, -3)!, "n a(a1 a2) f(f1 g(g1)) b"],
    ["places before a target", placeNode(sample(), page("n"), "g", "before"), "a(a1 a2) f(f1 n g(g1)) b"],
    ["places after a target", placeNode(sample(), page("n"), "a2", "after"), "a(a1 a2 n) f(f1 g(g1)) b"],
    ["places inside a target", placeNode(sample(), page("n"), "b", "inside"), "a(a1 a2) f(f1 g(g1)) b(n)"],
  ])("%s", (_name, result, expected) => {
    expect(ids(result)).toBe(expected);
  });

  it("refuses an insert under a parent that is not in the tree", () => {
    expect(insertNodeAt(sample(), page("n"), "zz", 0)).toBeUndefined();
  });

  it("renames and patches, removing fields set to undefined", () => {
    const tree = [page("p", [], { icon: "📘", tags: ["x"] })];
    expect(renameNode(tree, "p", "New")[0]!.title).toBe("New");
    const patched = patchNode(tree, "p", { icon: undefined, cover: "assets/p-1.png" })[0]!;
    expect(patched).toEqual({ id: "p", title: "P", kind: "page", tags: ["x"], cover: "assets/p-1.png", children: [] });
    expect("icon" in patched).toBe(false);
  });
});

describe("moving a node", () => {
  it.each([
    ["before a sibling", "b", "a", "before", "b a(a1 a2) f(f1 g(g1))"],
    ["after a node in another branch", "a1", "g1", "after", "a(a2) f(f1 g(g1 a1)) b"],
    ["inside a page, as its last child", "b", "a", "inside", "a(a1 a2 b) f(f1 g(g1))"],
    ["a folder out of its parent", "g", "b", "after", "a(a1 a2) f(f1) b g(g1)"],
  ] as const)("%s", (_name, moved, target, position, expected) => {
    expect(ids(moveNode(sample(), moved, target, position))).toBe(expected);
  });

  it.each([
    ["onto itself", "f", "f", "inside"],
    ["into its own child", "f", "f1", "inside"],
    ["next to its own grandchild", "f", "g1", "before"],
    ["a node no longer in the tree", "zz", "a", "after"],
    // Removing first and then finding no target would lose the moved subtree.
    ["onto a target no longer in the tree", "a", "zz", "inside"],
  ] as const)("changes nothing %s, returning the same tree", (_name, moved, target, position) => {
    const tree = sample();
    expect(moveNode(tree, moved, target, position)).toBe(tree);
  });
});

describe("derived lists", () => {
  it("collects page ids below a node, leaving folders out", () => {
    expect(collectPageIds(sample()[1]!)).toEqual(["f1", "g1"]);
    expect(collectPageIds(page("solo"))).toEqual(["solo"]);
  });

  it("flattens pages in pre-order, without folders", () => {
    expect(flattenPages(sample()).map((node) => node.id)).toEqual(["a", "a1", "a2", "f1", "g1", "b"]);
  });

  it("finds nodes of either kind by exact tag and counts tags in collation order", () => {
    const tree = [
      page("p", [page("q", [], { tags: ["Zeta", "alpha"] })], { tags: ["alpha"] }),
      folder("f", [], { tags: ["Alpha", "Äpfel", "alpha"] }),
    ];
    expect(nodesWithTag(tree, "alpha").map((node) => node.id)).toEqual(["p", "q", "f"]);
    expect(nodesWithTag(tree, "ALPHA")).toEqual([]);
    expect(countTags(tree)).toEqual([
      { tag: "alpha", count: 3 },
      { tag: "Alpha", count: 1 },
      { tag: "Äpfel", count: 1 },
      { tag: "Zeta", count: 1 },
    ]);
  });
});

describe("derived lists follow every edit of a tree they were taken from", () => {
  // Four levels, tags at every level, so that subtrees kept from before an edit and subtrees walked
  // afresh both take part.
  const deep = (): PageNode[] => [
    folder("f", [page("p", [page("q", [page("r", [], { tags: ["deep"] })], { tags: ["mid"] })]), page("s", [], { tags: ["top"] })]),
    page("t", [folder("g", [page("u", [], { tags: ["deep", "mid"] })])], { tags: ["top"] }),
    page("v"),
  ];
  const walked = (tree: readonly PageNode[]) => {
    const pages: string[] = [];
    const tags = new Map<string, number>();
    const walk = (list: readonly PageNode[]) => {
      for (const node of list) {
        if (node.kind !== "folder") pages.push(node.id);
        for (const tag of new Set(node.tags ?? [])) tags.set(tag, (tags.get(tag) ?? 0) + 1);
        walk(node.children);
      }
    };
    walk(tree);
    return { pages, tags: [...tags].sort(([a], [b]) => new Intl.Collator().compare(a, b)).map(([tag, count]) => ({ tag, count })) };
  };
  const derived = (tree: readonly PageNode[]) => ({ pages: flattenPages(tree).map((node) => node.id), tags: countTags(tree) });

  it.each([
    ["a deep page renamed", (t: PageNode[]) => renameNode(t, "r", "R2")],
    ["a deep tag removed", (t: PageNode[]) => patchNode(t, "r", { tags: undefined })],
    ["a tag added at the second level", (t: PageNode[]) => patchNode(t, "s", { tags: ["top", "new"] })],
    ["a deep page moved to the top level", (t: PageNode[]) => moveNode(t, "u", "v", "after")],
    ["a subtree moved into another", (t: PageNode[]) => moveNode(t, "p", "g", "inside")],
    ["a page made a folder", (t: PageNode[]) => patchNode(t, "q", { kind: "folder" })],
    ["a deep page removed", (t: PageNode[]) => removeNode(t, "q")],
    ["a page added deep down", (t: PageNode[]) => appendNode(t, page("w", [], { tags: ["deep"] }), "r")],
  ])("%s", (_name, edit) => {
    const tree = deep();
    expect(derived(tree)).toEqual(walked(tree));
    const after = edit(tree);
    expect(derived(after)).toEqual(walked(after));
    expect(derived(tree), "the tree before the edit keeps its own lists").toEqual(walked(tree));
  });
});

describe("drop position in a 30-pixel row", () => {
  it.each([
    ["folder", 8.9, "before"],
    ["folder", 9, "inside"],
    ["folder", 21, "inside"],
    ["folder", 21.1, "after"],
    ["page", 7.4, "before"],
    ["page", 7.5, "inside"],
    ["page", 22.5, "inside"],
    ["page", 22.6, "after"],
    ["something else", 7.4, "before"],
  ])("a %s row at y = %f is %s", (kind, y, expected) => {
    expect(dropPosition(y, 30, kind)).toBe(expected);
  });
});
