import { describe, expect, it } from "vitest";
import { firstMatch, searchWords } from "./searchHighlight";

function page(html: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = html;
  return root;
}

describe("the first match in an opened page", () => {
  it.each([
    ["the first word start in document order", "<p>nothing here</p><p>an Apple pie</p><p>apples</p>", "apple", "Apple", 1],
    ["any of the words, whichever comes first", "<p>one bravo then alpha</p>", "alpha bravo", "bravo", 0],
    ["a word start, never the middle of a word", "<p>pineapple and apple</p>", "apple", "apple", 0],
    ["the prefix the host matched", "<p>see the applesauce</p>", "apple", "apple", 0],
  ])("is %s", (_name, html, query, text, paragraph) => {
    const root = page(html);
    const range = firstMatch(root, searchWords(query))!;
    expect(range.toString()).toBe(text);
    expect(range.startContainer.parentElement).toBe(root.children[paragraph]);
  });

  it.each([
    ["no such word", "<p>pineapple</p>", "apple"],
    ["a blank query", "<p>apple</p>", "  "],
  ])("is none for %s", (_name, html, query) => {
    expect(firstMatch(page(html), searchWords(query))).toBeNull();
  });

  it("splits the query the way the host does", () => {
    expect(searchWords(" Meeting-notes  2027 ")).toEqual(["meeting", "notes", "2027"]);
  });
});
