import type { Block } from "../document";

/** One positioned piece of text as the extractor reports it; y grows upwards. */
export interface PdfTextRun {
  text: string;
  x: number;
  y: number;
  w: number;
  size: number;
}

export interface PdfLine {
  text: string;
  x: number;
  y: number;
  right: number;
  size: number;
}

const sameSize = (size: number, collected: number) => Math.abs(size - collected) <= 0.05 * collected;

const isBlank = (run: PdfTextRun) => run.text.trim() === "";

/**
 * A word gap between two runs: the extractor reported a space between them, or
 * they stand further apart than the tightest space a justified line would set
 * (runs of one word, split where the font changes, touch or nearly so).
 */
function gapBetween(previous: PdfTextRun, run: PdfTextRun, blanks: readonly PdfTextRun[]): boolean {
  const end = previous.x + previous.w;
  const slack = 0.1 * Math.min(previous.size, run.size);
  if (blanks.some((blank) => blank.x >= end - slack && blank.x <= run.x + slack)) return true;
  return run.x - end > 0.15 * Math.min(previous.size, run.size);
}

/** Runs on the same baseline (within a tolerance that grows with the font) make one line. */
export function buildLines(runs: readonly PdfTextRun[]): PdfLine[] {
  const sorted = [...runs].sort((a, b) => b.y - a.y || a.x - b.x);
  const groups: { runs: PdfTextRun[]; blanks: PdfTextRun[] }[] = [];
  for (const run of sorted) {
    const line = groups.at(-1);
    const joins = line && Math.abs(run.y - line.runs[0]!.y) <= Math.max(2, 0.4 * run.size);
    // A blank run never starts a line; it only marks a gap between words of one.
    if (isBlank(run)) {
      if (joins) line.blanks.push(run);
    } else if (joins) line.runs.push(run);
    else groups.push({ runs: [run], blanks: [] });
  }
  return groups.map(({ runs: group, blanks }) => {
    const inOrder = [...group].sort((a, b) => a.x - b.x);
    let text = "";
    let previous: PdfTextRun | undefined;
    let weighted = 0;
    let characters = 0;
    for (const run of inOrder) {
      if (previous && text !== "" && !text.endsWith(" ") && !run.text.startsWith(" ") && gapBetween(previous, run, blanks)) text += " ";
      text += run.text;
      weighted += run.size * run.text.length;
      characters += run.text.length;
      previous = run;
    }
    return {
      text: text.replace(/\s+/g, " ").trim(),
      x: inOrder[0]!.x,
      y: group[0]!.y,
      right: inOrder.at(-1)!.x + inOrder.at(-1)!.w,
      size: weighted / characters,
    };
  });
}

// Lines at the top and bottom of a page that may be a running header or footer.
const EDGE_LINES = 2;
// Two pages that open alike may be chance; three that do are a running head.
const FURNITURE_PAGES = 3;

/** Page numbers and numbered running heads compare equal whatever the number. */
const furnitureKey = (text: string) => (/^[ivxlcdm]+$/i.test(text) ? "#" : text.replace(/\d+/g, "#"));

/**
 * Drops running headers, footers and page numbers: a line among the first or
 * last few of its page whose text (numbers aside) recurs at about the same
 * height on the edges of at least two other pages. Shorter documents keep
 * everything, and a title that repeats the running head, set elsewhere on
 * its page, stays.
 */
export function dropPageFurniture(pages: readonly (readonly PdfLine[])[]): PdfLine[][] {
  if (pages.length < FURNITURE_PAGES) return pages.map((lines) => [...lines]);
  // Running heads are set no larger than the text; a heading that opens every chapter page stays.
  const { bodySize } = measure(pages.flat());
  const edges = pages.map((lines) => {
    const indexes = new Set<number>();
    for (let i = 0; i < Math.min(EDGE_LINES, lines.length); i++) {
      indexes.add(i);
      indexes.add(lines.length - 1 - i);
    }
    return [...indexes]
      .filter((index) => !isHeadingLine(lines[index]!, bodySize))
      .map((index) => ({ index, key: furnitureKey(lines[index]!.text), line: lines[index]! }));
  });
  const byKey = new Map<string, { page: number; line: PdfLine }[]>();
  edges.forEach((entries, page) => {
    for (const { key, line } of entries) {
      const list = byKey.get(key);
      if (list) list.push({ page, line });
      else byKey.set(key, [{ page, line }]);
    }
  });
  return pages.map((lines, page) => {
    const dropped = new Set<number>();
    for (const { index, key, line } of edges[page]!) {
      const near = byKey
        .get(key)!
        .filter(
          (other) => other.page !== page && Math.abs(other.line.y - line.y) <= Math.max(2, 0.5 * line.size) && sameSize(other.line.size, line.size),
        );
      if (new Set(near.map((other) => other.page)).size + 1 >= FURNITURE_PAGES) dropped.add(index);
    }
    return lines.filter((_, index) => !dropped.has(index));
  });
}

const half = (size: number) => Math.round(size * 2) / 2;

/** The key with the largest value; the first one met wins a tie. */
function largest<K>(totals: Map<K, number>): K | undefined {
  let best: K | undefined;
  let bestValue = -Infinity;
  for (const [key, value] of totals) {
    if (value > bestValue) {
      best = key;
      bestValue = value;
    }
  }
  return best;
}

export interface PdfMeasures {
  bodySize: number;
  bodyLeft: number;
  bodyRight: number;
  headingSizes: number[];
}

export function isHeadingLine(line: PdfLine, bodySize: number): boolean {
  return line.size / bodySize >= 1.15 && line.text.length < 120 && !/[.:;,]$/.test(line.text);
}

/** Body size, margins and heading sizes, measured over the whole document so every page agrees. */
export function measure(lines: readonly PdfLine[]): PdfMeasures {
  const bySize = new Map<number, number>();
  for (const line of lines) bySize.set(half(line.size), (bySize.get(half(line.size)) ?? 0) + line.text.length);
  const bodySize = largest(bySize) || 11;
  const body = lines.filter((line) => Math.abs(line.size - bodySize) <= 0.2 * bodySize);
  const byX = new Map<number, number>();
  for (const line of body) byX.set(Math.round(line.x), (byX.get(Math.round(line.x)) ?? 0) + 1);
  const bodyLeft = largest(byX) ?? 0;
  const rights = body.map((line) => line.right).sort((a, b) => a - b);
  const bodyRight = rights.length ? rights[Math.min(rights.length - 1, Math.floor(0.9 * rights.length))]! : Infinity;
  const headingSizes: number[] = [];
  for (const line of lines) {
    if (isHeadingLine(line, bodySize) && !headingSizes.some((size) => sameSize(line.size, size))) headingSizes.push(line.size);
  }
  headingSizes.sort((a, b) => b - a);
  return { bodySize, bodyLeft, bodyRight, headingSizes };
}

function headingLevel(size: number, headingSizes: readonly number[]): number {
  const index = headingSizes.findIndex((collected) => sameSize(size, collected));
  return index <= 0 ? 1 : index === 1 ? 2 : 3;
}

/** Joins wrapped lines, undoing a hyphen that split a lower-case word across them. */
export function joinLines(lines: readonly string[]): string {
  let text = lines[0] ?? "";
  for (const next of lines.slice(1)) {
    if (/[A-Za-zÄÖÜäöüß]-$/.test(text) && /^[a-zäöüß]/.test(next)) text = text.slice(0, -1) + next;
    else text += " " + next;
  }
  return text;
}

const BULLET = /^[•◦▪▫●○■□‣⁃\-–—*]\s+(.*)$/s;
const NUMBERED = /^\d{1,3}[.)]\s+(.*)$/s;

interface OpenItem {
  block: { type: string; content: string };
  continuing: boolean;
  /** Set for an item that began with a marker: its wrapped lines start right of the marker. */
  markerX?: number;
}

/** A wider gap than between the lines of one paragraph. */
const spacedFrom = (previous: PdfLine | undefined, line: PdfLine) => !!previous && previous.y - line.y > 1.7 * Math.max(previous.size, line.size);

function pageBlocks(lines: readonly PdfLine[], measures: PdfMeasures): Block[] {
  const { bodySize, bodyLeft, bodyRight, headingSizes } = measures;
  const blocks: Block[] = [];
  let buffer: PdfLine[] = [];
  let previous: PdfLine | undefined;
  let afterBreak = false;
  let open: OpenItem | null = null;
  const flush = () => {
    if (buffer.length === 0) return;
    const text = joinLines(buffer.map((line) => line.text));
    blocks.push({ type: "paragraph", content: text });
    afterBreak = text.endsWith(":");
    buffer = [];
  };
  for (const line of lines) {
    if (line.text === "") continue;
    const bullet = BULLET.exec(line.text);
    const numbered = NUMBERED.exec(line.text);
    const indented = line.x - bodyLeft > 0.8 * bodySize;
    const short = line.right < bodyRight - 4 * bodySize;
    if (isHeadingLine(line, bodySize)) {
      flush();
      afterBreak = true;
      open = null;
      blocks.push({ type: "heading", props: { level: headingLevel(line.size, headingSizes) }, content: line.text });
    } else if (bullet || numbered) {
      flush();
      afterBreak = true;
      const block = { type: bullet ? "bulletListItem" : "numberedListItem", content: (bullet ?? numbered)![1]! };
      blocks.push(block);
      open = { block, continuing: !short, markerX: line.x };
    } else if (
      open?.markerX !== undefined &&
      // A line of the item that stopped short of the margin only goes on when the next word could not fit.
      (open.continuing || /^[a-zäöüß]/.test(line.text)) &&
      buffer.length === 0 &&
      line.x - open.markerX > 0.4 * bodySize &&
      !spacedFrom(previous, line)
    ) {
      // The next line of an item that wrapped at the margin.
      open.block.content = joinLines([open.block.content, line.text]);
      open.continuing = !short;
    } else if (afterBreak && indented && buffer.length === 0) {
      if (open?.continuing && !spacedFrom(previous, line)) {
        open.block.content = joinLines([open.block.content, line.text]);
        open.continuing = !short;
      } else {
        const block = { type: "bulletListItem", content: line.text };
        blocks.push(block);
        open = { block, continuing: !short };
      }
    } else {
      open = null;
      if (buffer.length > 0 && spacedFrom(previous, line)) flush();
      buffer.push(line);
      afterBreak = false;
      if (short) flush();
    }
    previous = line;
  }
  flush();
  return blocks;
}

/** Turns the positioned text of every page into headings, paragraphs and list items. */
export function pdfPagesToBlocks(pages: readonly (readonly PdfTextRun[])[]): Block[] {
  const pageLines = dropPageFurniture(pages.map(buildLines));
  const all = pageLines.flat();
  if (all.length === 0) return [{ type: "paragraph", content: [] }];
  const measures = measure(all);
  const blocks = pageLines.flatMap((lines) => pageBlocks(lines, measures));
  return blocks.length ? blocks : [{ type: "paragraph", content: [] }];
}
