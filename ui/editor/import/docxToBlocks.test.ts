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

  it("imports an empty document as one empty paragraph", async () => {
    expect(summary(await docxToBlocks(writeDocx([])))).toEqual([["paragraph", ""]]);
  });

  it("fails on a file that is not a .docx", async () => {
    await expect(docxToBlocks(writeZip({ "a.txt": "x" }))).rejects.toThrow(/./);
    await expect(docxToBlocks(new TextEncoder().encode("not a zip"))).rejects.toThrow(/./);
  });
});
