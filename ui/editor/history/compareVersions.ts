import { blockProp, inlineContent, inlineText, PROP_DEFAULTS, type Block } from "../document";
import { diffWords, editScript, MAX_DIFF_EDITS, MAX_DIFF_TOKENS, type PieceKind, type TextPiece } from "./wordDiff";

// Block-level comparison of two page documents, for the history preview.
//
// Blocks are the same block when they carry the same id; the editor keeps a
// block's id through edits and type changes, so an id names one block across
// versions. An id that is missing, or that occurs twice in either document (a
// pasted copy, a hand-edited file), names nothing: such blocks, and blocks whose
// id was not found on the other side (a version written by an import, before the
// editor gave its blocks ids), are paired by equal content instead.
//
// A block is in place when it keeps its parent and its order among the siblings
// that stayed (the longest run of kept order); the others that stayed are moved.
// The result follows the newer document, with each removed block standing after
// the sibling it followed.

export type ChangeKind = "unchanged" | "added" | "removed" | "moved" | "changed";
/** The block's own members that differ; its children are compared on their own. */
export type ChangedMember = "type" | "props" | "content";

export interface CellChange {
  kind: PieceKind | "changed";
  text: TextPiece[];
}

export interface RowChange {
  kind: PieceKind | "changed";
  /** A header row of the table it is shown from (the newer one; the older one for a removed row). */
  header: boolean;
  cells: CellChange[];
}

export interface BlockChange {
  /** "changed" wins over "moved"; a changed block that also moved has `moved` set. */
  kind: ChangeKind;
  /** The newer block; for a removed block, the older one. */
  block: Block;
  /** The older block paired with `block`, for every kind but added and removed. */
  older?: Block;
  moved: boolean;
  members: ChangedMember[];
  /** The names of the props that differ, defaults filled in. */
  props: string[];
  /** For a changed block other than a table: its text, word by word. */
  text?: TextPiece[];
  /** For a changed table: its rows, cell by cell. */
  rows?: RowChange[];
  children: BlockChange[];
}

export interface ChangeCounts {
  added: number;
  removed: number;
  moved: number;
  changed: number;
}

export interface VersionComparison {
  blocks: BlockChange[];
  counts: ChangeCounts;
  /** Blocks that are not unchanged, each counted once. */
  total: number;
}

/** One occurrence of a block in a document; the same object given twice is two occurrences. */
interface Entry {
  block: Block;
  children: Entry[];
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function entries(list: unknown): Entry[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isObject).map((raw) => {
    const block = raw as unknown as Block;
    return { block, children: entries(block.children) };
  });
}

function walk(list: Entry[], visit: (entry: Entry) => void) {
  for (const entry of list) {
    visit(entry);
    walk(entry.children, visit);
  }
}

const usableId = (block: Block) => (typeof block.id === "string" && block.id !== "" ? block.id : undefined);

function idCounts(list: Entry[]): Map<string, number> {
  const counts = new Map<string, number>();
  walk(list, ({ block }) => {
    const id = usableId(block);
    if (id !== undefined) counts.set(id, (counts.get(id) ?? 0) + 1);
  });
  return counts;
}

/** Deep equality of JSON values; a member whose value is undefined counts as absent. */
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    return a.length === other.length && a.every((item, i) => sameValue(item, other[i]));
  }
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = new Set([...Object.keys(x), ...Object.keys(y)]);
  for (const key of keys) if (!sameValue(x[key], y[key])) return false;
  return true;
}

/** JSON text with sorted keys and without undefined members, for content keys. */
function canonical(value: unknown): string {
  if (Array.isArray(value)) return "[" + value.map(canonical).join(",") + "]";
  if (isObject(value)) {
    const keys = Object.keys(value)
      .filter((key) => value[key] !== undefined)
      .sort();
    return "{" + keys.map((key) => JSON.stringify(key) + ":" + canonical(value[key])).join(",") + "}";
  }
  return JSON.stringify(value) ?? "null";
}

function propNames(a: Block, b: Block): Set<string> {
  return new Set([
    ...Object.keys(isObject(a.props) ? a.props : {}),
    ...Object.keys(isObject(b.props) ? b.props : {}),
    ...Object.keys(PROP_DEFAULTS[a.type] ?? {}),
    ...Object.keys(PROP_DEFAULTS[b.type] ?? {}),
  ]);
}

/** Inline items in one form: a string is a run, a run without styles has none, an empty run is nothing. */
function normalContent(block: Block): unknown {
  const inline = inlineContent(block);
  if (!inline) return block.content;
  return inline
    .filter((item) => !(isObject(item) && item.type === "text" && item.text === ""))
    .map((item) => {
      if (!isObject(item)) return item;
      if (item.type === "text") return { ...item, styles: isObject(item.styles) ? item.styles : {} };
      if (item.type === "link" && Array.isArray(item.content)) {
        return { ...item, content: item.content.map((run) => (isObject(run) && !isObject(run.styles) ? { ...run, styles: {} } : run)) };
      }
      return item;
    });
}

function changedMembers(older: Block, newer: Block): { members: ChangedMember[]; props: string[] } {
  const members: ChangedMember[] = [];
  if (older.type !== newer.type) members.push("type");
  // Media urls are data URLs of up to megabytes: compared as whole strings, never cut up.
  const props = [...propNames(older, newer)].filter((name) => !sameValue(blockProp(older, name), blockProp(newer, name)));
  if (props.length > 0) members.push("props");
  if (!sameValue(normalContent(older), normalContent(newer))) members.push("content");
  return { members, props };
}

/** What a block's own content key is when pairing by content: type, props with defaults, content. */
function contentKey(block: Block): string {
  const props: Record<string, unknown> = {};
  for (const name of propNames(block, block)) props[name] = blockProp(block, name);
  return canonical({ type: block.type, props, content: normalContent(block) });
}

const MEDIA_TYPES: ReadonlySet<string> = new Set(["image", "video", "audio", "file"]);

/** The words of a block that a change is shown in. A media block's url is not text: only its caption is. */
export function blockText(block: Block): string {
  if (block.type === "diagram") return String(blockProp(block, "source") ?? "");
  if (block.type === "chart") return String(blockProp(block, "spec") ?? "");
  if (MEDIA_TYPES.has(block.type)) return String(blockProp(block, "caption") ?? "");
  if (block.type === "table")
    return tableRows(block)
      .map((row) => row.cells.join(" "))
      .join("\n");
  const inline = inlineContent(block);
  return inline ? inlineText(inline) : "";
}

interface PlainRow {
  cells: string[];
  header: boolean;
}

function tableRows(block: Block): PlainRow[] {
  const content = block.content;
  if (!isObject(content) || !Array.isArray(content.rows)) return [];
  const headerRows = typeof content.headerRows === "number" ? content.headerRows : 0;
  return (content.rows as unknown[]).map((row, index) => {
    const cells = isObject(row) && Array.isArray(row.cells) ? (row.cells as unknown[]) : [];
    // Older documents hold a cell as its inline items alone.
    return { cells: cells.map((cell) => inlineText(isObject(cell) ? cell.content : cell)), header: index < headerRows };
  });
}

function compareRows(older: PlainRow | undefined, newer: PlainRow | undefined): RowChange {
  if (!older) return { kind: "added", header: newer!.header, cells: newer!.cells.map((text) => ({ kind: "added", text: pieces("added", text) })) };
  if (!newer)
    return { kind: "removed", header: older.header, cells: older.cells.map((text) => ({ kind: "removed", text: pieces("removed", text) })) };
  const cells: CellChange[] = [];
  for (let i = 0; i < Math.max(older.cells.length, newer.cells.length); i++) {
    const before = older.cells[i];
    const after = newer.cells[i];
    if (before === undefined) cells.push({ kind: "added", text: pieces("added", after!) });
    else if (after === undefined) cells.push({ kind: "removed", text: pieces("removed", before) });
    else cells.push(before === after ? { kind: "same", text: pieces("same", after) } : { kind: "changed", text: diffWords(before, after) });
  }
  const kind = cells.every((cell) => cell.kind === "same") ? "same" : "changed";
  return { kind, header: newer.header, cells };
}

const pieces = (kind: PieceKind, text: string): TextPiece[] => (text === "" ? [] : [{ kind, text }]);

/** Rows are paired by their whole text; a row whose text changed pairs with the removed row at its place. */
function compareTables(older: Block, newer: Block): RowChange[] {
  const a = tableRows(older);
  const b = tableRows(newer);
  const key = (row: PlainRow) => row.cells.length + "\u0001" + row.cells.join("\u0002");
  const script =
    (a.length + b.length <= MAX_DIFF_TOKENS ? editScript(a.map(key), b.map(key), MAX_DIFF_EDITS) : null) ??
    ([...a.map(() => "removed"), ...b.map(() => "added")] as PieceKind[]);
  const rows: RowChange[] = [];
  let i = 0;
  let j = 0;
  let gone: PlainRow[] = [];
  let come: PlainRow[] = [];
  const flush = () => {
    for (let n = 0; n < Math.max(gone.length, come.length); n++) rows.push(compareRows(gone[n], come[n]));
    gone = [];
    come = [];
  };
  for (const step of script) {
    if (step === "removed") gone.push(a[i++]!);
    else if (step === "added") come.push(b[j++]!);
    else {
      flush();
      rows.push(compareRows(a[i++], b[j++]));
    }
  }
  flush();
  return rows;
}

/**
 * Indices of the longest run of entries whose numbers rise, skipping entries
 * below zero: the siblings that kept their order.
 */
function longestRising(numbers: number[]): Set<number> {
  const tails: number[] = [];
  const before = new Array<number>(numbers.length).fill(-1);
  numbers.forEach((value, index) => {
    if (value < 0) return;
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (numbers[tails[mid]!]! < value) low = mid + 1;
      else high = mid;
    }
    if (low > 0) before[index] = tails[low - 1]!;
    tails[low] = index;
  });
  const kept = new Set<number>();
  for (let index = tails.length ? tails[tails.length - 1]! : -1; index >= 0; index = before[index]!) kept.add(index);
  return kept;
}

class Comparer {
  private readonly pair = new Map<Entry, Entry>();
  private readonly paired = new Set<Entry>();

  constructor(older: Entry[], newer: Entry[]) {
    const olderCounts = idCounts(older);
    const newerCounts = idCounts(newer);
    const byId = new Map<string, Entry>();
    walk(older, (entry) => {
      const id = usableId(entry.block);
      if (id !== undefined && olderCounts.get(id) === 1 && (newerCounts.get(id) ?? 0) <= 1) byId.set(id, entry);
    });
    walk(newer, (entry) => {
      const id = usableId(entry.block);
      const match = id !== undefined && newerCounts.get(id) === 1 ? byId.get(id) : undefined;
      if (match) this.link(match, entry);
    });
    // What the ids did not pair, equal content pairs, first come first served in reading order.
    const waiting = new Map<string, Entry[]>();
    walk(older, (entry) => {
      if (this.paired.has(entry)) return;
      const key = contentKey(entry.block);
      const queue = waiting.get(key);
      if (queue) queue.push(entry);
      else waiting.set(key, [entry]);
    });
    if (waiting.size === 0) return;
    walk(newer, (entry) => {
      if (this.pair.has(entry)) return;
      const match = waiting.get(contentKey(entry.block))?.shift();
      if (match) this.link(match, entry);
    });
  }

  private link(older: Entry, newer: Entry) {
    this.pair.set(newer, older);
    this.paired.add(older);
  }

  compareLists(olderList: Entry[], newerList: Entry[]): BlockChange[] {
    const olderIndex = new Map<Entry, number>();
    olderList.forEach((entry, index) => olderIndex.set(entry, index));
    const positions = newerList.map((entry) => {
      const match = this.pair.get(entry);
      return match ? (olderIndex.get(match) ?? -1) : -1;
    });
    const inPlace = longestRising(positions);
    // Where each kept older sibling now stands, so that removed ones can follow it.
    const newerAt = new Map<number, number>();
    for (const index of inPlace) newerAt.set(positions[index]!, index);
    const removedAfter = new Map<number, BlockChange[]>();
    let anchor = -1;
    olderList.forEach((entry, index) => {
      if (newerAt.has(index)) anchor = newerAt.get(index)!;
      else if (!this.paired.has(entry)) {
        const list = removedAfter.get(anchor) ?? [];
        list.push(this.removed(entry));
        removedAfter.set(anchor, list);
      }
    });
    const out: BlockChange[] = [...(removedAfter.get(-1) ?? [])];
    newerList.forEach((entry, index) => {
      const match = this.pair.get(entry);
      out.push(match ? this.matched(match, entry, !inPlace.has(index)) : this.added(entry));
      out.push(...(removedAfter.get(index) ?? []));
    });
    return out;
  }

  private added(entry: Entry): BlockChange {
    return { kind: "added", block: entry.block, moved: false, members: [], props: [], children: this.compareLists([], entry.children) };
  }

  /** A removed block keeps the children that went with it; those that stayed show where they are now. */
  private removed(entry: Entry): BlockChange {
    const children = entry.children.filter((child) => !this.paired.has(child)).map((child) => this.removed(child));
    return { kind: "removed", block: entry.block, moved: false, members: [], props: [], children };
  }

  private matched(older: Entry, newer: Entry, moved: boolean): BlockChange {
    const { members, props } = changedMembers(older.block, newer.block);
    const change: BlockChange = {
      kind: members.length > 0 ? "changed" : moved ? "moved" : "unchanged",
      block: newer.block,
      older: older.block,
      moved,
      members,
      props,
      children: this.compareLists(older.children, newer.children),
    };
    if (members.length > 0) {
      if (older.block.type === "table" && newer.block.type === "table") change.rows = compareTables(older.block, newer.block);
      else change.text = diffWords(blockText(older.block), blockText(newer.block));
    }
    return change;
  }
}

function count(list: BlockChange[], counts: ChangeCounts) {
  for (const change of list) {
    if (change.kind !== "unchanged") counts[change.kind]++;
    count(change.children, counts);
  }
}

/** How `newer` differs from `older`, block by block, in the order of `newer` with removed blocks where they stood. */
export function compareVersions(older: readonly Block[], newer: readonly Block[]): VersionComparison {
  const olderEntries = entries(older);
  const newerEntries = entries(newer);
  const blocks = new Comparer(olderEntries, newerEntries).compareLists(olderEntries, newerEntries);
  const counts: ChangeCounts = { added: 0, removed: 0, moved: 0, changed: 0 };
  count(blocks, counts);
  return { blocks, counts, total: counts.added + counts.removed + counts.moved + counts.changed };
}

/** The same walkable form for a document shown without comparing: every block unchanged. */
export function unchangedBlocks(blocks: readonly Block[]): BlockChange[] {
  const plain = (list: Entry[]): BlockChange[] =>
    list.map((entry) => ({
      kind: "unchanged",
      block: entry.block,
      older: entry.block,
      moved: false,
      members: [],
      props: [],
      children: plain(entry.children),
    }));
  return plain(entries(blocks));
}
