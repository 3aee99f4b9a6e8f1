import { beforeEach, describe, expect, it } from "vitest";
import { readRecentPages, recordRecentPage, RECENT_PAGES_LIMIT, RECENT_PAGES_PREFIX } from "./recentPages";
import { moveToEntries } from "./MoveToDialog";
import { fold, moveTargets, rankPages, rankWithin, switcherEntries } from "./switcherRank";
import { folder, page } from "../testing/pageTree";

const ids = (query: string, titles: string[], recent: string[] = []) =>
  rankPages(
    query,
    switcherEntries(
      titles.map((title, index) => page(`p${index}`, [], { title })),
      "Untitled",
    ),
    recent,
  ).map((entry) => entry.title);

describe("ranking pages for the quick switcher", () => {
  it.each([
    ["a title starting with the query beats one holding it further in", "note", ["Meeting notes", "Notebook"], ["Notebook", "Meeting notes"]],
    ["a word starting with the query beats the query inside a word", "plan", ["Floorplanning", "Release plan"], ["Release plan", "Floorplanning"]],
    ["the query inside a word beats scattered letters", "ana", ["A new approach", "Banana"], ["Banana", "A new approach"]],
    ["all words in any order count", "notes meeting", ["Meeting notes", "Notes"], ["Meeting notes"]],
    ["scattered letters in order match, the tighter span first", "dsn", ["Deep sea notes", "Design"], ["Design", "Deep sea notes"]],
    ["letter case does not matter", "ROADMAP", ["roadmap 2027"], ["roadmap 2027"]],
    ["accents do not matter either way", "cafe", ["Le café", "Cafeteria"], ["Cafeteria", "Le café"]],
    ["accented queries find plain titles", "résumé", ["Resume draft"], ["Resume draft"]],
    ["German sharp s matches ss", "strasse", ["Hauptstraße"], ["Hauptstraße"]],
    ["a shorter title wins a tie", "spec", ["Specification draft", "Spec"], ["Spec", "Specification draft"]],
    ["spaces around the query are ignored", "  todo ", ["Todo"], ["Todo"]],
    ["no match lists nothing", "xyz", ["Meeting notes", "Roadmap"], []],
    ["letters out of order do not match", "tm", ["Meeting"], []],
  ])("%s", (_name, query, titles, expected) => {
    expect(ids(query, titles)).toEqual(expected);
  });

  it("puts recently opened pages first within the same kind of match, but not above a better match", () => {
    const titles = ["Notes A", "Notes B", "Notes C", "My notes"];
    expect(ids("notes", titles, ["p2", "p3"])).toEqual(["Notes C", "Notes A", "Notes B", "My notes"]);
  });

  it("lists recently opened pages newest first for a blank query, then the rest in tree order", () => {
    expect(ids("", ["One", "Two", "Three", "Four"], ["p2", "gone", "p0"])).toEqual(["Three", "One", "Two", "Four"]);
  });

  it("offers pages only, nested ones too, with the titles above them and Untitled for an empty title", () => {
    const tree = [
      folder("f", [page("a", [page("b", [], { title: "" })], { title: "Alpha" })], { title: "Projects" }),
      page("c", [], { title: "Gamma" }),
    ];
    const entries = switcherEntries(tree, "Untitled");
    expect(entries.map((entry) => [entry.id, entry.title, entry.trail])).toEqual([
      ["a", "Alpha", ["Projects"]],
      ["b", "Untitled", ["Projects", "Alpha"]],
      ["c", "Gamma", []],
    ]);
    expect(rankPages("untit", entries, []).map((entry) => entry.id)).toEqual(["b"]);
  });

  it("stops at the limit", () => {
    const tree = Array.from({ length: 120 }, (_, index) => page(`p${index}`, [], { title: `Page ${index}` }));
    expect(rankPages("page", switcherEntries(tree, "Untitled"), [], 50)).toHaveLength(50);
  });

  it("narrows the last answer while the text grows, and looks at every page again when it does not", () => {
    const titles = ["Meeting notes", "Notebook", "Roadmap", "Release notes", "Mountain", "Notes meeting"];
    const entries = switcherEntries(
      titles.map((title, index) => page(`p${index}`, [], { title })),
      "Untitled",
    );
    const typed = (steps: string[]) => {
      let ranking = rankWithin("", entries, [], 3);
      for (const step of steps) ranking = rankWithin(step, entries, [], 3, ranking);
      return ranking;
    };
    for (const steps of [
      ["n", "no", "not", "notes", "notes m", "notes mee"],
      ["m", "mt", "mtn"],
      ["road", "ro", "r"],
      ["note", "nx", "n"],
    ]) {
      const last = steps[steps.length - 1]!;
      const fresh = rankWithin(last, entries, [], 3);
      expect(typed(steps).shown, steps.join(" > ")).toEqual(fresh.shown);
      expect(typed(steps).pool, steps.join(" > ")).toEqual(fresh.pool);
    }
  });

  it("folds titles to lower case without accents and single spaces", () => {
    expect(fold("  Ünïcode\tNOTES  ")).toBe("unicode notes");
  });
});

describe("recently opened pages", () => {
  beforeEach(() => localStorage.clear());

  it("keep the newest first, once each, per workspace, up to the limit", () => {
    recordRecentPage("/w", "a");
    recordRecentPage("/w", "b");
    recordRecentPage("/other", "x");
    expect(recordRecentPage("/w", "a")).toEqual(["a", "b"]);
    expect(readRecentPages("/other")).toEqual(["x"]);
    for (let index = 0; index < RECENT_PAGES_LIMIT + 5; index++) recordRecentPage("/w", `p${index}`);
    expect(readRecentPages("/w")).toHaveLength(RECENT_PAGES_LIMIT);
  });

  it.each([["not json"], ['{"a":1}'], ['["a", 3, null]']])("read damaged storage %s as what is usable", (stored) => {
    localStorage.setItem(`${RECENT_PAGES_PREFIX}/w`, stored);
    expect(readRecentPages("/w")).toEqual(stored.startsWith("[") ? ["a"] : []);
  });
});

describe("targets of Move to…", () => {
  const tree = [
    page("a", [page("a1", [page("a11", [], { title: "A11" })], { title: "A1" }), folder("af", [], { title: "AF" })], { title: "A" }),
    folder("f", [page("f1", [], { title: "F1" })], { title: "F" }),
    page("b", [], { title: "B" }),
  ];

  it.each([
    ["a page with descendants: itself and everything inside it left out", "a", ["", "f", "f1", "b"]],
    ["a leaf: only itself left out, folders offered too", "a11", ["", "a", "a1", "af", "f", "f1", "b"]],
    ["a node not in the tree: everything offered", "gone", ["", "a", "a1", "a11", "af", "f", "f1", "b"]],
  ])("for %s", (_name, moved, expected) => {
    expect(moveToEntries(tree, moved, "Top level", "Untitled").map((entry) => entry.id)).toEqual(expected);
  });

  it("finds targets with the switcher's search, the top level included, and marks folders", () => {
    const entries = moveToEntries(tree, "b", "Top level", "Untitled");
    expect(rankPages("top", entries, []).map((entry) => entry.id)).toEqual([""]);
    expect(rankPages("a1", entries, []).map((entry) => [entry.id, entry.trail])).toEqual([
      ["a1", ["A"]],
      ["a11", ["A", "A1"]],
    ]);
    expect(entries.filter((entry) => entry.folder).map((entry) => entry.id)).toEqual(["", "af", "f"]);
    expect(moveTargets(tree, "b", "Untitled").map((entry) => entry.order)).toEqual([0, 1, 2, 3, 4, 5]);
  });
});
