import { describe, expect, it } from "vitest";
import { editDistance, htmlTokens, markupSimilarity } from "./similarity";

// Insert/delete distance by the textbook table, to hold the fast walk against.
function tableDistance(a: readonly string[], b: readonly string[]): number {
  const row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    let diagonal = row[0]!;
    row[0] = i;
    for (let j = 1; j <= b.length; j++) {
      const above = row[j]!;
      row[j] = a[i - 1] === b[j - 1] ? diagonal : Math.min(above, row[j - 1]!) + 1;
      diagonal = above;
    }
  }
  return row[b.length]!;
}

describe("markup similarity", () => {
  it.each([
    ["identical lists", "a b c", "a b c", 0],
    ["one token inserted", "a c", "a b c", 1],
    ["one token replaced", "a b c", "a x c", 2],
    ["nothing shared", "a b", "c d e", 5],
    ["one side empty", "", "a b", 2],
    ["a block moved to the end", "x a b c", "a b c x", 2],
  ])("counts the tokens to delete and insert: %s", (_, before, after, distance) => {
    const split = (text: string) => (text === "" ? [] : text.split(" "));
    expect(editDistance(split(before), split(after))).toBe(distance);
  });

  it("agrees with the textbook table on many small random lists", () => {
    let seed = 5;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const list = () => Array.from({ length: Math.floor(random() * 12) }, () => "abcd"[Math.floor(random() * 4)]!);
    for (let round = 0; round < 500; round++) {
      const a = list();
      const b = list();
      expect(editDistance(a, b), `${a.join("")} / ${b.join("")}`).toBe(tableDistance(a, b));
    }
  });

  it("cuts tags whole and text at white space", () => {
    expect(htmlTokens('<p>Hello <a href="x y">big world</a></p>')).toEqual(["<p>", "Hello", '<a href="x y">', "big", "world", "</a>", "</p>"]);
  });

  it("is one for equal markup, zero for nothing shared and the diff ratio between", () => {
    expect(markupSimilarity("<p>a</p>", "<p>a</p>").similarity).toBe(1);
    expect(markupSimilarity("", "").similarity).toBe(1);
    expect(markupSimilarity("<p>a</p>", "<h1>b</h1>").similarity).toBe(0);
    expect(markupSimilarity("<p>a b</p>", "<p>a c</p>").similarity).toBeCloseTo(1 - 2 / 8);
  });
});
