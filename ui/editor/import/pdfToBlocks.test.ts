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
