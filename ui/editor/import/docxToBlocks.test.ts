import { describe, expect, it } from "vitest";
import { inlineText, type Block } from "../document";
import { docxToBlocks } from "./docxToBlocks";
import { DOT_PNG, writeDocx } from "./testing/docxWriter";
import { writeZip } from "./testing/zipWriter";

const summary = (blocks: Block[]) =>
  blocks.map((block) => [block.type === "heading" ? `h${String(block.props?.level)}` : block.type, inlineText(block.content)]);

describe("docxToBlocks", () => {
  it("makes a Title paragraph a level-1 heading and keeps headings and bold text", async () => {
    const blocks = await docxToBlocks(
      writeDocx([
        { style: "Title", text: "Report" },
        { style: "Heading2", text: "Scope" },
        { text: "Plain and ", bold: "bold" },
      ]),
    );
    expect(summary(blocks)).toEqual([
      ["h1", "Report"],
      ["h2", "Scope"],
      ["paragraph", "Plain and bold"],
    ]);
    expect(blocks[2]!.content).toContainEqual({ type: "text", text: "bold", styles: { bold: true } });
  });

  it("makes two Quote paragraphs two quotes, and Intense Quote a quote too", async () => {
    const blocks = await docxToBlocks(
      writeDocx([
        { style: "Quote", text: "one" },
        { style: "Quote", text: "two" },
        { style: "IntenseQuote", text: "three" },
      ]),
    );
    expect(summary(blocks)).toEqual([
      ["quote", "one"],
      ["quote", "two"],
      ["quote", "three"],
    ]);
  });

  it("embeds a picture as a data URL", async () => {
    const blocks = await docxToBlocks(writeDocx([{ text: "Before" }, { imagePng: DOT_PNG }]));
    const image = blocks.find((block) => block.type === "image");
    expect(image?.props?.url).toBe(`data:image/png;base64,${btoa(String.fromCharCode(...DOT_PNG))}`);
  });

  it.each([
    ["numbering levels", { list: { level: 0 } }, { list: { level: 1 } }],
    ["Word's list styles, each with a list of its own", { style: "ListBullet" }, { style: "ListBullet2" }],
    ["indentation alone", { list: { level: 0 } }, { list: { level: 0, indent: 1440 } }],
  ] as const)("nests a second-level bullet under the one before it: %s", async (_, top, second) => {
    const blocks = await docxToBlocks(
      writeDocx([
        { text: "top", ...top },
        { text: "second", ...second },
        { text: "back", ...top },
      ]),
    );
    expect(
      blocks.map((block) => [block.type, inlineText(block.content), (block.children ?? []).map((child) => [child.type, inlineText(child.content)])]),
    ).toEqual([
      ["bulletListItem", "top", [["bulletListItem", "second"]]],
      ["bulletListItem", "back", []],
    ]);
  });

  it("makes paragraphs in a monospace font or a code style one code block, and monospace words inline code", async () => {
    const blocks = await docxToBlocks(
      writeDocx([
        { text: "Run these:" },
        { text: "ls -la /tmp", font: "Courier New" },
        { text: "cd src", font: "Consolas" },
        { text: "make all", style: "HTMLPreformatted" },
        { text: "Then ", bold: "rest" },
        { text: "Liberation Mono alone", font: "Liberation Mono" },
        { text: "a listed command", font: "Courier New", list: { level: 0 } },
        { text: "Set in a script face", font: "Monotype Corsiva" },
      ]),
    );
    expect(summary(blocks)).toEqual([
      ["paragraph", "Run these:"],
      ["codeBlock", "ls -la /tmp\ncd src\nmake all"],
      ["paragraph", "Then rest"],
      ["codeBlock", "Liberation Mono alone"],
      ["bulletListItem", "a listed command"],
      ["paragraph", "Set in a script face"],
    ]);
    expect(blocks[4]!.content).toEqual([{ type: "text", text: "a listed command", styles: { code: true } }]);
  });

  it.each([
    ["repeats as a header row", { headerRow: true }, 1],
    ["is all bold", { boldFirstRow: true }, 1],
    ["is plain", {}, undefined],
  ] as const)("makes a table's first row a header row when it %s", async (_, marks, headerRows) => {
    const [table] = await docxToBlocks(
      writeDocx([
        {
          rows: [
            ["Name", "Value"],
            ["a", "1"],
          ],
          ...marks,
        },
      ]),
    );
    expect(table).toMatchObject({ type: "table" });
    expect((table!.content as { headerRows?: number }).headerRows).toBe(headerRows);
  });

  it("imports an empty document as one empty paragraph", async () => {
    expect(summary(await docxToBlocks(writeDocx([])))).toEqual([["paragraph", ""]]);
  });

  it("fails on a file that is not a .docx", async () => {
    await expect(docxToBlocks(writeZip({ "a.txt": "x" }))).rejects.toThrow(/./);
    await expect(docxToBlocks(new TextEncoder().encode("not a zip"))).rejects.toThrow(/./);
  });
});
