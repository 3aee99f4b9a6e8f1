import { bench, describe } from "vitest";
import { linkedPageIds, needsVisualsVersion, plainText, unsupportedTypes, type Block } from "../editor/document";

// What the page pipeline derives from a document on every save, against the
// JSON.parse of the same stored text that every save already pays for.
// A long page: 2,000 top-level blocks, every fifth a list item with nested
// children, page links throughout, a chart and a diagram every hundred blocks.
function longPage(): Block[] {
  const blocks: Block[] = [];
  for (let i = 0; i < 2000; i++) {
    const runs = [
      { type: "text", text: `Paragraph ${i} with some words to index `, styles: {} },
      { type: "pageLink", props: { pageId: `page-${i % 97}`, label: `Page ${i % 97}` } },
      { type: "text", text: " and a tail.", styles: { bold: true } },
    ];
    if (i % 100 === 0) blocks.push({ type: "diagram", props: { source: "flowchart LR\n  A --> B" }, children: [] });
    if (i % 100 === 50) {
      const spec = {
        type: "bar",
        data: {
          columns: ["Label", "A"],
          rows: [
            ["Q1", 1],
            ["Q2", 2],
          ],
        },
      };
      blocks.push({ type: "chart", props: { spec: JSON.stringify(spec) }, children: [] });
    }
    const children: Block[] =
      i % 5 === 0 ? [{ id: `c${i}`, type: "bulletListItem", props: {}, content: runs as Block["content"], children: [] }] : [];
    blocks.push({ id: `b${i}`, type: i % 5 === 0 ? "bulletListItem" : "paragraph", props: {}, content: runs as Block["content"], children });
  }
  return blocks;
}

const stored = JSON.stringify(longPage());
const parsed = JSON.parse(stored) as Block[];

describe(`derived data of a ${Math.round(stored.length / 1024)} KiB page`, () => {
  bench("JSON.parse of the stored text (reference)", () => {
    JSON.parse(stored);
  });

  bench("plainText + linkedPageIds + unsupportedTypes + version rule", () => {
    plainText(parsed);
    linkedPageIds(parsed);
    unsupportedTypes(parsed);
    needsVisualsVersion(parsed);
  });
});
