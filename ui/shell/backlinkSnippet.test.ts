import { describe, expect, it } from "vitest";
import { backlinkSnippet } from "./backlinkSnippet";

const text = (value: string) => ({ type: "text", text: value, styles: {} });
const link = (pageId = "b", label = "Budget") => ({ type: "pageLink", props: { pageId, label } });
const block = (content: unknown, children: unknown[] = []) => ({ type: "paragraph", content, children });
const shown = (blocks: unknown) => {
  const found = backlinkSnippet(blocks, "b");
  return found && `${found.before}[${found.link}]${found.after}`;
};

describe("the sentence around a link", () => {
  const long = "word ".repeat(40).trim();
  it.each([
    ["the sentence holding the link, not its neighbours", [block([text("One. See "), link(), text(" now! Two.")])], "See [Budget] now!"],
    ["a link that starts its block", [block([link(), text(" is next.")])], "[Budget] is next."],
    ["a link that ends its block", [block([text("Read about "), link()])], "Read about [Budget]"],
    [
      "a link in a child block, after a block without one",
      [block([text("Nothing.")], [block([text("Go to "), link(), text(".")])])],
      "Go to [Budget].",
    ],
    ["the first of two links", [block([text("A "), link("b", "first"), text(". B "), link("b", "second"), text(".")])], "A [first]."],
    ["a link to another page is not it", [block([text("See "), link("x", "Other"), text(".")])], null],
    ["line breaks inside the block read as spaces", [block([text("Plan\nfor "), link(), text("\nsoon.")])], "Plan for [Budget] soon."],
    [
      "a long sentence cut at words on both sides",
      [block([text(`${long} `), link(), text(` ${long}.`)])],
      `…${"word ".repeat(14)}[Budget] ${"word ".repeat(18).trim()}…`,
    ],
    ["not a document", "oops", null],
  ])("%s", (_name, blocks, expected) => {
    expect(shown(blocks)).toBe(expected);
  });
});
