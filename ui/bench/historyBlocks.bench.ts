import { bench, describe } from "vitest";
import type { Block } from "../editor/document";
import { sentence } from "./generatedText";

// What a save that takes a version adds on the interface's side: the document as one
// text per top-level block, against the whole document as one text, which every save
// already writes. A long page: 2,000 top-level blocks, every fifth a list item with a child.
function longPage(): Block[] {
  return Array.from({ length: 2000 }, (_, i) => {
    const content = [{ type: "text", text: sentence(14), styles: i % 7 === 0 ? { bold: true } : {} }] as Block["content"];
    const children: Block[] = i % 5 === 0 ? [{ id: `c${i}`, type: "bulletListItem", props: {}, content, children: [] }] : [];
    return { id: `b${i}`, type: i % 5 === 0 ? "bulletListItem" : "paragraph", props: { textColor: "default" }, content, children };
  });
}

const page = longPage();

describe(`history blocks of a ${Math.round(JSON.stringify(page).length / 1024)} KiB page`, () => {
  bench("JSON.stringify of the document, as save_page sends it (reference)", () => {
    JSON.stringify(page);
  });

  bench("one JSON.stringify per top-level block, as history_add sends it", () => {
    page.map((block) => JSON.stringify(block));
  });
});
