// Word-level difference of two texts, for showing what changed inside a block.
// The texts are cut into words, runs of white space and single other characters,
// and the tokens are compared with Myers' algorithm. A block can be very large
// (a pasted log, a long code block), so the work is bounded: the common start and
// end are cut off first, which keeps an edit in a huge block cheap, and whatever
// is left beyond the limits is shown as one replacement.

export type PieceKind = "same" | "added" | "removed";

export interface TextPiece {
  kind: PieceKind;
  text: string;
}

/** Above this many tokens left after the common start and end, the rest is shown as replaced. */
export const MAX_DIFF_TOKENS = 20_000;
/** Above this many differing tokens the search stops and the rest is shown as replaced. */
export const MAX_DIFF_EDITS = 1_000;
/** Texts longer than this together are not cut into tokens at all. */
export const MAX_DIFF_CHARS = 1_000_000;

const TOKEN = /[\p{L}\p{M}\p{N}_]+|\s+|[^\p{L}\p{M}\p{N}_\s]/gu;

export function tokenize(text: string): string[] {
  return text.match(TOKEN) ?? [];
}

function replaced(older: string, newer: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  if (older !== "") pieces.push({ kind: "removed", text: older });
  if (newer !== "") pieces.push({ kind: "added", text: newer });
  return pieces;
}

/** The difference between two texts, in reading order; within each changed stretch what went comes before what came. */
export function diffWords(older: string, newer: string): TextPiece[] {
  if (older === newer) return older === "" ? [] : [{ kind: "same", text: older }];
  if (older.length + newer.length > MAX_DIFF_CHARS) return bounded(older, newer);
  const a = tokenize(older);
  const b = tokenize(newer);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const head = a.slice(0, start).join("");
  const tail = a.slice(endA).join("");
  const midA = a.slice(start, endA);
  const midB = b.slice(start, endB);
  let middle: TextPiece[] | null = null;
  if (midA.length + midB.length <= MAX_DIFF_TOKENS) middle = myers(midA, midB, MAX_DIFF_EDITS);
  middle ??= replaced(midA.join(""), midB.join(""));
  const pieces: TextPiece[] = [];
  if (head !== "") pieces.push({ kind: "same", text: head });
  pieces.push(...middle);
  if (tail !== "") pieces.push({ kind: "same", text: tail });
  return tidy(pieces);
}

// Without tokens, the common start and end are still worth keeping; they are cut
// at white space so that no word is split between kept and replaced text.
function bounded(older: string, newer: string): TextPiece[] {
  let start = 0;
  const shorter = Math.min(older.length, newer.length);
  while (start < shorter && older.charCodeAt(start) === newer.charCodeAt(start)) start++;
  while (start > 0 && !/\s/.test(older[start - 1]!)) start--;
  let end = 0;
  while (end < shorter - start && older.charCodeAt(older.length - 1 - end) === newer.charCodeAt(newer.length - 1 - end)) end++;
  while (end > 0 && !/\s/.test(older[older.length - end]!)) end--;
  const pieces: TextPiece[] = [];
  if (start > 0) pieces.push({ kind: "same", text: older.slice(0, start) });
  pieces.push(...replaced(older.slice(start, older.length - end), newer.slice(start, newer.length - end)));
  if (end > 0) pieces.push({ kind: "same", text: older.slice(older.length - end) });
  return pieces;
}

/**
 * Myers' shortest edit script between two token lists: one step per token, in
 * order, or null when more than `maxEdits` tokens differ. Equal tokens are equal
 * strings.
 */
export function editScript(a: readonly string[], b: readonly string[], maxEdits: number): PieceKind[] | null {
  // Tokens become numbers so that the inner loop compares integers.
  const ids = new Map<string, number>();
  const number = (list: readonly string[]) => Int32Array.from(list, (token) => ids.get(token) ?? (ids.set(token, ids.size), ids.size - 1));
  const x0 = number(a);
  const y0 = number(b);
  const n = x0.length;
  const m = y0.length;
  const limit = Math.min(maxEdits, n + m);
  const offset = limit + 1;
  const v = new Int32Array(2 * limit + 3);
  // trace[d] holds the furthest x on each diagonal -d..d after step d.
  const trace: Int32Array[] = [];
  for (let d = 0; d <= limit; d++) {
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1]! < v[offset + k + 1]!) ? v[offset + k + 1]! : v[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && x0[x] === y0[y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        trace.push(v.slice(offset - d, offset + d + 1));
        return walkBack(trace, n, m);
      }
    }
    trace.push(v.slice(offset - d, offset + d + 1));
  }
  return null;
}

function walkBack(trace: Int32Array[], n: number, m: number): PieceKind[] {
  const reversed: PieceKind[] = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d > 0; d--) {
    const before = trace[d - 1]!;
    const at = (k: number) => before[k + d - 1]!;
    const k = x - y;
    const fromK = k === -d || (k !== d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
    const fromX = at(fromK);
    const fromY = fromX - fromK;
    while (x > fromX && y > fromY) {
      reversed.push("same");
      x--;
      y--;
    }
    if (x === fromX) {
      reversed.push("added");
      y--;
    } else {
      reversed.push("removed");
      x--;
    }
  }
  for (; x > 0 && y > 0; x--, y--) reversed.push("same");
  return reversed.reverse();
}

function myers(a: string[], b: string[], maxEdits: number): TextPiece[] | null {
  const script = editScript(a, b, maxEdits);
  if (!script) return null;
  let i = 0;
  let j = 0;
  return script.map((kind) => ({ kind, text: kind === "added" ? b[j++]! : kind === "removed" ? a[i++]! : (j++, a[i++]!) }));
}

/**
 * Joins neighbours of one kind, puts what went before what came in each changed
 * stretch, and lets a change swallow white space standing alone between two
 * changes, so that "quick brown" → "slow red" reads as one replacement rather
 * than two with a kept space between them.
 */
function tidy(pieces: TextPiece[]): TextPiece[] {
  const runs: { same?: string; removed: string; added: string }[] = [];
  let open: { removed: string; added: string } | null = null;
  for (const piece of pieces) {
    if (piece.text === "") continue;
    if (piece.kind === "same") {
      open = null;
      const last = runs[runs.length - 1];
      if (last?.same !== undefined) last.same += piece.text;
      else runs.push({ same: piece.text, removed: "", added: "" });
    } else {
      if (!open) {
        open = { removed: "", added: "" };
        runs.push(open);
      }
      open[piece.kind] += piece.text;
    }
  }
  for (let i = 1; i + 1 < runs.length; i++) {
    const run = runs[i]!;
    if (run.same === undefined || !/^\s+$/.test(run.same)) continue;
    const before = runs[i - 1]!;
    const after = runs[i + 1]!;
    if (before.same !== undefined || after.same !== undefined) continue;
    // Only between two stretches that both take something away and put something in.
    if (!before.removed || !before.added || !after.removed || !after.added) continue;
    before.removed += run.same + after.removed;
    before.added += run.same + after.added;
    runs.splice(i, 2);
    i--;
  }
  const out: TextPiece[] = [];
  for (const run of runs) {
    if (run.same !== undefined) out.push({ kind: "same", text: run.same });
    if (run.removed) out.push({ kind: "removed", text: run.removed });
    if (run.added) out.push({ kind: "added", text: run.added });
  }
  return out;
}
