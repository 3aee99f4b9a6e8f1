// @vitest-environment node
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { beforeAll, describe, expect, it } from "vitest";
import type { Block } from "../document";
import { joinLines } from "./pdfLayout";
import { pdfToBlocks, providePdfLibrary } from "./pdfToBlocks";
import { writePdf, type PdfTextLine } from "./testing/pdfWriter";

beforeAll(() => {
  providePdfLibrary(pdfjs);
});

/** Lines top to bottom at a 14 pt pitch, left edge 72 unless given. */
type LineSpec = { text: string; x?: number; y?: number; size?: number; gap?: number };

function page(...lines: (string | LineSpec)[]): PdfTextLine[] {
  let y = 720;
  return lines.map((line) => {
    const spec = typeof line === "string" ? { text: line } : line;
    const size = spec.size ?? 10;
    y -= spec.gap ?? (size > 10 ? size + 6 : 14);
    return { text: spec.text, x: spec.x ?? 72, y: spec.y ?? y, size };
  });
}

const summary = (blocks: Block[]) => blocks.map((block) => [block.type === "heading" ? `h${String(block.props?.level)}` : block.type, block.content]);

// Body lines long enough to reach the right margin, so they are not "short".
const FULL = "This body line runs all the way across the page to the right margin of the";

describe("pdfToBlocks", () => {
  it("makes a 20 pt line over 10 pt body a level-1 heading, but not one ending in a colon", async () => {
    const pdf = writePdf([page({ text: "Introduction", size: 20 }, FULL, FULL, { text: "Note the following:", size: 20 }, FULL)]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["h1", "Introduction"],
      // The colon line is short, so it ends its paragraph.
      ["paragraph", `${FULL} ${FULL} Note the following:`],
      ["paragraph", FULL],
    ]);
  });

  it("grades heading sizes and finds bullet and numbered items", async () => {
    const pdf = writePdf([
      page(
        { text: "Manual", size: 24 },
        { text: "Install", size: 16 },
        FULL,
        { text: "Details", size: 13 },
        "• first item",
        "- second item",
        "3) third",
        "12. twelfth",
        FULL,
      ),
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["h1", "Manual"],
      ["h2", "Install"],
      ["paragraph", FULL],
      ["h3", "Details"],
      ["bulletListItem", "first item"],
      ["bulletListItem", "second item"],
      ["numberedListItem", "third"],
      ["numberedListItem", "twelfth"],
      ["paragraph", FULL],
    ]);
  });

  it("joins hyphenated words across lines but keeps a hyphen before a capital", async () => {
    // Lines of about equal width, so none counts as short and ends the paragraph.
    const pdf = writePdf([page("Some words, then infor-", "mation about well-", "Known things here.")]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([["paragraph", "Some words, then information about well- Known things here."]]);
  });

  it("turns indented lines after a short line ending in a colon into items, continuing one that reaches the margin", async () => {
    const pdf = writePdf([
      page(
        FULL,
        FULL,
        FULL,
        FULL,
        { text: "Options:", gap: 40 },
        { text: "the first option, which is long enough to reach the right margin of this", x: 96 },
        { text: "the page and continues here", x: 96 },
        { text: "a second option", x: 96 },
        { text: "a third option", x: 96 },
      ),
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["paragraph", `${FULL} ${FULL} ${FULL} ${FULL}`],
      ["paragraph", "Options:"],
      ["bulletListItem", "the first option, which is long enough to reach the right margin of this the page and continues here"],
      ["bulletListItem", "a second option"],
      ["bulletListItem", "a third option"],
    ]);
  });

  it("starts a new paragraph at a wide vertical gap and at every page", async () => {
    const pdf = writePdf([page(FULL, FULL, { text: FULL, gap: 40 }), page(FULL)]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["paragraph", `${FULL} ${FULL}`],
      ["paragraph", FULL],
      ["paragraph", FULL],
    ]);
  });

  it("puts runs of one baseline into one line, spaced by their gap", async () => {
    const pdf = writePdf([
      [
        { text: "left", x: 72, y: 700, size: 10 },
        { text: "part", x: 86, y: 700.5, size: 10 },
        { text: "right", x: 200, y: 700, size: 10 },
      ],
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([["paragraph", "leftpart right"]]);
  });

  it("joins the wrapped lines of a marked list item, and only those", async () => {
    const pdf = writePdf([
      page(
        FULL,
        FULL,
        "There are two requirements:",
        "• Applications must be able to extend the database in any way when they are",
        { text: "installed, adding both new rules and new information.", x: 82 },
        // Stops short of the margin because the next word did not fit.
        "• It must be possible to install applications in",
        { text: "several places and have their types used.", x: 82 },
        "• A third item that is long enough to reach all the way to the right margin",
        { text: "Set apart below the item, so a block of its own", x: 82, gap: 30 },
        FULL,
      ),
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["paragraph", `${FULL} ${FULL} There are two requirements:`],
      [
        "bulletListItem",
        "Applications must be able to extend the database in any way when they are installed, adding both new rules and new information.",
      ],
      ["bulletListItem", "It must be possible to install applications in several places and have their types used."],
      ["bulletListItem", "A third item that is long enough to reach all the way to the right margin"],
      ["bulletListItem", "Set apart below the item, so a block of its own"],
      ["paragraph", FULL],
    ]);
  });

  it("drops running heads and page numbers that recur on three pages, but keeps a title like the head", async () => {
    const furniture = (number: string) => [
      { text: "Field Guide", x: 250, y: 760, size: 8 },
      { text: number, x: 300, y: 40, size: 8 },
    ];
    const pdf = writePdf([
      [...page({ text: "Field Guide", size: 20 }, FULL), ...furniture("1")],
      [...page(FULL, "Second page."), ...furniture("2")],
      [...page(FULL, "Third page."), ...furniture("iii")],
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["h1", "Field Guide"],
      ["paragraph", FULL],
      ["paragraph", `${FULL} Second page.`],
      ["paragraph", `${FULL} Third page.`],
    ]);
  });

  it("keeps a two-page document's edge lines: two pages that open alike may be chance", async () => {
    const pdf = writePdf([
      [...page(FULL), { text: "1", x: 300, y: 40, size: 8 }],
      [...page(FULL), { text: "2", x: 300, y: 40, size: 8 }],
    ]);
    expect(summary(await pdfToBlocks(pdf))).toEqual([
      ["paragraph", FULL],
      ["paragraph", "1"],
      ["paragraph", FULL],
      ["paragraph", "2"],
    ]);
  });

  // "magic" in Courier 9 pt is 27 pt wide, so it ends at 99.
  it.each([
    ["a gap of a narrow space after a monospace word", [{ text: "elements contain", x: 100.8 }], "magic elements contain"],
    [
      "a reported space run, however narrow the gap",
      [
        { text: " ", x: 99, mono: true },
        { text: "elements contain", x: 100 },
      ],
      "magic elements contain",
    ],
    ["a comma set right after the word", [{ text: ", then", x: 99 }], "magic, then"],
  ])("spaces words by their glyph positions: %s", async (_, after, joined) => {
    const runs = [{ text: "magic", x: 72, mono: true, size: 9 }, ...after].map((run) => ({ y: 700, size: 10, ...run }));
    expect(summary(await pdfToBlocks(writePdf([runs])))).toEqual([["paragraph", joined]]);
  });

  it("imports a blank PDF as one empty paragraph", async () => {
    expect(await pdfToBlocks(writePdf([[]]))).toEqual([{ type: "paragraph", content: [] }]);
  });

  it("fails with the library's text on a damaged file", async () => {
    await expect(pdfToBlocks(new TextEncoder().encode("%PDF-1.4 nonsense"))).rejects.toThrow(/./);
  });
});

describe("joinLines", () => {
  it.each([
    [["infor-", "mation"], "information"],
    [["well-", "Known"], "well- Known"],
    [["Grö-", "ße"], "Größe"],
    [["x1-", "y"], "x1- y"],
    [["one"], "one"],
  ])("%j → %j", (lines, joined) => {
    expect(joinLines(lines)).toBe(joined);
  });
});
