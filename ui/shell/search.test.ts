import { describe, expect, it } from "vitest";
import { isBlankQuery, snippetParts, visibleHits } from "./search";

describe("search helpers", () => {
  it.each([
    ["", true],
    ["   ", true],
    ["\t\n", true],
    [" a ", false],
  ])("the query %j is blank: %s", (query, blank) => {
    expect(isBlankQuery(query)).toBe(blank);
  });

  it("drops hits of binned pages and keeps the host's order", () => {
    const hits = [
      { id: "c", title: "C", snippet: "" },
      { id: "a", title: "A", snippet: "" },
      { id: "b", title: "B", snippet: "" },
    ];
    expect(visibleHits(hits, new Set(["a"])).map((hit) => hit.id)).toEqual(["c", "b"]);
  });

  it.each([
    ["", []],
    ["plain text", [{ text: "plain text", marked: false }]],
    [
      "…the [quick] brown [fox]…",
      [
        { text: "…the ", marked: false },
        { text: "quick", marked: true },
        { text: " brown ", marked: false },
        { text: "fox", marked: true },
        { text: "…", marked: false },
      ],
    ],
    [
      "[a][b] c",
      [
        { text: "ab", marked: true },
        { text: " c", marked: false },
      ],
    ],
    ["x [unclosed", [{ text: "x [unclosed", marked: false }]],
    ["only ] close", [{ text: "only ] close", marked: false }]],
  ])("reads the marks of %j", (snippet, parts) => {
    expect(snippetParts(snippet)).toEqual(parts);
  });
});
