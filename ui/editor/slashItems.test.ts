import { describe, expect, it } from "vitest";
import { filterByQuery, matchingPages, PAGE_LINK_MENU_LIMIT, placeByGroup } from "./slashItems";

const standard = [
  { title: "Heading 1", group: "Headings" },
  { title: "Paragraph", group: "Basic blocks" },
  { title: "Quote", group: "Basic blocks" },
  { title: "Table", group: "Advanced" },
  { title: "Emoji", group: "Others" },
];
const hint = { title: "Hint", group: "Basic blocks", aliases: ["hint", "callout", "admonition", "hinweis", "karte"] };
const chart = { title: "Chart", group: "Visuals", aliases: ["chart", "bar", "line", "pie", "plot", "grafik"] };
const diagram = { title: "Diagram", group: "Visuals", aliases: ["diagram", "diagramm", "mermaid", "flowchart", "sequence", "mindmap"] };

describe("slash menu placement", () => {
  it("puts Hint after the last basic block and Chart, Diagram last under their own group", () => {
    const titles = placeByGroup(standard, [hint, chart, diagram]).map((item) => item.title);
    expect(titles).toEqual(["Heading 1", "Paragraph", "Quote", "Hint", "Table", "Emoji", "Chart", "Diagram"]);
  });

  it("appends an item whose group nobody has", () => {
    expect(placeByGroup([], [hint]).map((item) => item.title)).toEqual(["Hint"]);
  });
});

describe("slash menu filtering", () => {
  const items = placeByGroup(standard, [hint, chart, diagram]);
  it.each([
    ["hin", ["Hint"]],
    ["HINWEIS", ["Hint"]],
    ["plot", ["Chart"]],
    ["mermaid", ["Diagram"]],
    ["diag", ["Diagram"]],
    ["zzz", []],
    ["", items.map((item) => item.title)],
  ])("query %j lists %j", (query, expected) => {
    expect(filterByQuery(items, query).map((item) => item.title)).toEqual(expected);
  });
});

describe('the pages the "@" menu lists', () => {
  const pages = [
    { id: "a", title: "Meeting notes" },
    { id: "b", title: "" },
    { id: "c", title: "Notes on NOTES", icon: "📘" },
    { id: "d", title: "Roadmap" },
  ];
  it.each([
    ["every page, in order, for no query", "", ["a", "b", "c", "d"]],
    ["titles holding the query, ignoring case", "notes", ["a", "c"]],
    ["an empty title by the word shown for it", "untit", ["b"]],
    ["none for a query no title holds", "zebra", []],
  ])("%s", (_name, query, ids) => {
    const found = matchingPages(pages, query, "Untitled");
    expect(found.map(({ page }) => page.id)).toEqual(ids);
    for (const { page, title } of found) expect(title).toBe(page.title || "Untitled");
  });

  it("stops at the limit, keeping the first in order", () => {
    const many = Array.from({ length: 500 }, (_, i) => ({ id: `p${i}`, title: i % 2 ? `Odd ${i}` : `Even ${i}` }));
    expect(matchingPages(many, "", "Untitled")).toHaveLength(PAGE_LINK_MENU_LIMIT);
    expect(matchingPages(many, "odd", "Untitled", 3).map(({ page }) => page.id)).toEqual(["p1", "p3", "p5"]);
    expect(matchingPages(many, "Even 49", "Untitled").map(({ page }) => page.id)).toEqual(["p490", "p492", "p494", "p496", "p498"]);
  });
});
