import { describe, expect, it } from "vitest";
import type { Block, TableContent } from "../document";
import { compareVersions, type BlockChange, type ChangeCounts } from "./compareVersions";

const run = (text: string) => ({ type: "text" as const, text, styles: {} });

function p(id: string | undefined, text: string, children: Block[] = []): Block {
  return { ...(id === undefined ? {} : { id }), type: "paragraph", props: {}, content: [run(text)], children };
}

function item(id: string, text: string, children: Block[] = []): Block {
  return { id, type: "bulletListItem", props: {}, content: [run(text)], children };
}

function table(id: string, rows: string[][], headerRows?: number): Block {
  const content: TableContent = {
    type: "tableContent",
    columnWidths: rows[0]?.map(() => null) ?? [],
    ...(headerRows ? { headerRows } : {}),
    rows: rows.map((cells) => ({ cells: cells.map((text) => ({ type: "tableCell" as const, content: text ? [run(text)] : [], props: {} })) })),
  };
  return { id, type: "table", props: {}, content, children: [] };
}

function image(id: string, url: string, caption = ""): Block {
  return { id, type: "image", props: { url, caption, name: "photo.png" }, children: [] };
}

/** One line per block: its kind, "+moved" when a changed block also moved, and its first text, indented by depth. */
function outline(list: BlockChange[], depth = 0): string[] {
  return list.flatMap((change) => {
    const label =
      change.block.id ?? (Array.isArray(change.block.content) ? change.block.content.map((i) => ("text" in i ? i.text : "")).join("") : "?");
    const kind = change.kind + (change.kind === "changed" && change.moved ? "+moved" : "");
    return [`${"  ".repeat(depth)}${kind} ${label}`, ...outline(change.children, depth + 1)];
  });
}

const counts = (added: number, removed: number, moved: number, changed: number): ChangeCounts => ({ added, removed, moved, changed });

const [a, b, c, d] = [p("a", "Alpha"), p("b", "Beta"), p("c", "Gamma"), p("d", "Delta")];

describe("compareVersions", () => {
  it.each<[string, Block[], Block[], string[], ChangeCounts]>([
    ["empty documents", [], [], [], counts(0, 0, 0, 0)],
    ["everything added to an empty document", [], [a, b], ["added a", "added b"], counts(2, 0, 0, 0)],
    ["everything removed", [a, b], [], ["removed a", "removed b"], counts(0, 2, 0, 0)],
    ["unchanged", [a, b], [p("a", "Alpha"), p("b", "Beta")], ["unchanged a", "unchanged b"], counts(0, 0, 0, 0)],
    ["an insertion in the middle", [a, b], [a, c, b], ["unchanged a", "added c", "unchanged b"], counts(1, 0, 0, 0)],
    ["a deletion in the middle stays where it stood", [a, b, c], [a, c], ["unchanged a", "removed b", "unchanged c"], counts(0, 1, 0, 0)],
    ["a deletion at the start", [a, b], [b], ["removed a", "unchanged b"], counts(0, 1, 0, 0)],
    ["a deletion before an insertion at one place", [a, b, c], [a, d, c], ["unchanged a", "removed b", "added d", "unchanged c"], counts(1, 1, 0, 0)],
    [
      "one block moved up, not the others down",
      [a, b, c, d],
      [d, a, b, c],
      ["moved d", "unchanged a", "unchanged b", "unchanged c"],
      counts(0, 0, 1, 0),
    ],
    ["a swap moves one block", [a, b], [b, a], ["moved b", "unchanged a"], counts(0, 0, 1, 0)],
    [
      "moved and changed is one change",
      [a, b, c],
      [p("c", "Gamma ray"), a, b],
      ["changed+moved c", "unchanged a", "unchanged b"],
      counts(0, 0, 0, 1),
    ],
    ["text changed", [a], [p("a", "Alpha two")], ["changed a"], counts(0, 0, 0, 1)],
    [
      "a child changed, added and removed under an unchanged item",
      [item("l", "List", [item("x", "one"), item("y", "two")])],
      [item("l", "List", [item("x", "one!"), item("z", "three")])],
      ["unchanged l", "  changed x", "  removed y", "  added z"],
      counts(1, 1, 0, 1),
    ],
    [
      "indenting an item moves it under its new parent",
      [item("x", "one"), item("y", "two")],
      [item("x", "one", [item("y", "two")])],
      ["unchanged x", "  moved y"],
      counts(0, 0, 1, 0),
    ],
    [
      "a removed item takes its removed children along and leaves the kept ones where they are",
      [item("x", "one", [item("y", "two"), item("z", "three")]), b],
      [p("b", "Beta"), item("z", "three")],
      ["removed x", "  removed y", "unchanged b", "moved z"],
      counts(0, 2, 1, 0),
    ],
    [
      "children of an added block are added",
      [a],
      [a, item("n", "new", [item("m", "nested")])],
      ["unchanged a", "added n", "  added m"],
      counts(2, 0, 0, 0),
    ],
    [
      "blocks without ids pair by content",
      [p(undefined, "one"), p(undefined, "two")],
      [p(undefined, "zero"), p(undefined, "one"), p(undefined, "two")],
      ["added zero", "unchanged one", "unchanged two"],
      counts(1, 0, 0, 0),
    ],
    [
      "a version written by an import, before the blocks had ids, pairs with their later ids",
      [
        { type: "paragraph", content: "Alpha" },
        { type: "paragraph", content: "Beta" },
      ],
      [a, b],
      ["unchanged a", "unchanged b"],
      counts(0, 0, 0, 0),
    ],
    [
      "a pasted copy with the same id is added, the original unchanged",
      [p("a", "Alpha"), b],
      [p("a", "Alpha"), b, p("a", "Alpha copy")],
      ["unchanged a", "unchanged b", "added a"],
      counts(1, 0, 0, 0),
    ],
    [
      "a duplicated id in the older version names neither block",
      [p("a", "Alpha"), p("a", "Other")],
      [p("a", "Other")],
      ["removed a", "unchanged a"],
      counts(0, 1, 0, 0),
    ],
    ["the same block object given twice is two blocks", [p(undefined, "one")], [a, a], ["removed one", "added a", "added a"], counts(2, 1, 0, 0)],
  ])("%s", (_name, older, newer, expected, expectedCounts) => {
    const result = compareVersions(older, newer);
    expect(outline(result.blocks)).toEqual(expected);
    expect(result.counts).toEqual(expectedCounts);
    expect(result.total).toBe(Object.values(expectedCounts).reduce((sum, n) => sum + n, 0));
  });

  it.each<[string, Block, Block, string[]]>([
    ["text", p("a", "Alpha"), p("a", "Alpha!"), ["content"]],
    ["type and its props", p("a", "Alpha"), { ...p("a", "Alpha"), type: "heading", props: { level: 2 } }, ["type", "props"]],
    ["a prop", item("a", "Task"), { ...item("a", "Task"), props: { textColor: "red" } }, ["props"]],
    [
      "a check mark",
      { ...item("a", "Task"), type: "checkListItem" },
      { ...item("a", "Task"), type: "checkListItem", props: { checked: true } },
      ["props"],
    ],
    ["a style only", p("a", "Alpha"), { ...p("a", "Alpha"), content: [{ type: "text", text: "Alpha", styles: { bold: true } }] }, ["content"]],
    [
      "a diagram's source",
      { id: "a", type: "diagram", props: { source: "graph TD\n A-->B" } },
      { id: "a", type: "diagram", props: { source: "graph TD\n A-->C" } },
      ["props"],
    ],
  ])("tells what changed: %s", (_name, older, newer, members) => {
    const [change] = compareVersions([older], [newer]).blocks;
    expect(change!.kind).toBe("changed");
    expect(change!.members).toEqual(members);
    expect(change!.older).toBe(older);
    expect(change!.text).toBeDefined();
  });

  it.each<[string, Block, Block]>([
    [
      "props left out and written with their defaults",
      { id: "a", type: "heading", content: [run("T")] },
      { id: "a", type: "heading", props: { level: 1, isToggleable: false, textColor: "default" }, content: [run("T")], children: [] },
    ],
    ["content as a string and as a run", { id: "a", type: "paragraph", content: "Hi" }, p("a", "Hi")],
    ["runs without styles and with none set", { id: "a", type: "paragraph", content: [{ type: "text", text: "Hi" } as never] }, p("a", "Hi")],
    ["no content and empty content", { id: "a", type: "paragraph" }, p("a", "")],
  ])("sees no change between equal forms of one block: %s", (_name, older, newer) => {
    expect(compareVersions([older], [newer]).blocks[0]!.kind).toBe("unchanged");
  });

  it("shows a changed block's text word by word", () => {
    const [change] = compareVersions([p("a", "The quick brown fox")], [p("a", "The slow brown fox")]).blocks;
    expect(change!.text).toEqual([
      { kind: "same", text: "The " },
      { kind: "removed", text: "quick" },
      { kind: "added", text: "slow" },
      { kind: "same", text: " brown fox" },
    ]);
  });

  it("compares tables cell by cell, pairing rows by their text", () => {
    const older = table(
      "t",
      [
        ["Name", "Size"],
        ["apple", "3"],
        ["pear", "5"],
      ],
      1,
    );
    const newer = table(
      "t",
      [
        ["Name", "Size"],
        ["apple", "4"],
        ["plum", "1"],
        ["pear", "5"],
      ],
      1,
    );
    const [change] = compareVersions([older], [newer]).blocks;
    expect(change!.kind).toBe("changed");
    expect(change!.members).toEqual(["content"]);
    expect(change!.text).toBeUndefined();
    const rows = change!.rows!;
    expect(rows.map((row) => [row.kind, row.header])).toEqual([
      ["same", true],
      ["changed", false],
      ["added", false],
      ["same", false],
    ]);
    expect(rows[1]!.cells).toEqual([
      { kind: "same", text: [{ kind: "same", text: "apple" }] },
      {
        kind: "changed",
        text: [
          { kind: "removed", text: "3" },
          { kind: "added", text: "4" },
        ],
      },
    ]);
    expect(rows[2]!.cells.map((cell) => cell.kind)).toEqual(["added", "added"]);
  });

  it("compares a table whose row lost a cell, and one with a removed row", () => {
    const [narrower] = compareVersions([table("t", [["a", "b"]])], [table("t", [["a"]])]).blocks;
    expect(narrower!.rows![0]!.cells.map((cell) => cell.kind)).toEqual(["same", "removed"]);
    const [shorter] = compareVersions([table("t", [["a"], ["b"]])], [table("t", [["a"]])]).blocks;
    expect(shorter!.rows!.map((row) => row.kind)).toEqual(["same", "removed"]);
  });

  it("compares data-URL images by their url as a whole, never as text", () => {
    const photo = "data:image/png;base64," + "iVBORw0KGgo+/AAAA".repeat(60_000);
    const other = photo.slice(0, -4) + "BBBB";
    const started = performance.now();
    const same = compareVersions([image("i", photo, "A cat")], [image("i", photo.slice(0), "A cat")]);
    const changedUrl = compareVersions([image("i", photo, "A cat")], [image("i", other, "A cat")]);
    const changedCaption = compareVersions([image("i", photo, "A cat")], [image("i", photo, "A black cat")]);
    console.log(`three comparisons of a ${photo.length}-character data-URL image: ${(performance.now() - started).toFixed(1)} ms`);
    expect(same.blocks[0]!.kind).toBe("unchanged");
    const urlChange = changedUrl.blocks[0]!;
    expect(urlChange.kind).toBe("changed");
    expect(urlChange.members).toEqual(["props"]);
    expect(urlChange.props).toEqual(["url"]);
    // The difference is told in the caption's words only; the url stays whole on both blocks.
    expect(urlChange.text).toEqual([{ kind: "same", text: "A cat" }]);
    expect(changedCaption.blocks[0]!.text).toEqual([
      { kind: "same", text: "A " },
      { kind: "added", text: "black " },
      { kind: "same", text: "cat" },
    ]);
    // Blocks paired by content carry their urls whole as well.
    const byContent = compareVersions([{ type: "image", props: { url: photo } }], [{ type: "image", props: { url: photo } }]);
    expect(byContent.blocks[0]!.kind).toBe("unchanged");
  });

  it("shows a large block's small edit as a small difference", () => {
    const long = Array.from({ length: 20_000 }, (_, i) => `w${i % 50}`).join(" ");
    const [change] = compareVersions([p("a", long)], [p("a", long + " end")]).blocks;
    expect(change!.text!.map((piece) => piece.kind)).toEqual(["same", "added"]);
    expect(change!.text![1]!.text).toBe(" end");
  });

  it("skips entries that are not blocks", () => {
    const result = compareVersions([a, null, 3] as unknown as Block[], [a, "x"] as unknown as Block[]);
    expect(outline(result.blocks)).toEqual(["unchanged a"]);
  });

  it("compares a 2,000-block page with scattered edits", () => {
    const older = Array.from({ length: 2_000 }, (_, i) =>
      i % 10 === 0
        ? item(`b${i}`, `Item ${i} with some words`, [item(`c${i}`, `child ${i}`)])
        : p(`b${i}`, `Paragraph ${i} with a few words of text`),
    );
    const newer = older
      .filter((_, i) => i % 97 !== 5)
      .map((block, i) => (i % 101 === 3 ? { ...block, content: [run(`Edited paragraph ${i}`)] } : block));
    newer.splice(1000, 0, p("new", "Inserted"));
    const [moved] = newer.splice(1500, 1);
    newer.unshift(moved!);
    const started = performance.now();
    const result = compareVersions(older, newer);
    console.log(`comparison of two 2,000-block pages: ${(performance.now() - started).toFixed(1)} ms`);
    // 21 removed blocks, two of them list items that take their child along.
    expect(result.counts).toEqual({ added: 1, removed: 23, moved: 1, changed: 20 });
  });
});
