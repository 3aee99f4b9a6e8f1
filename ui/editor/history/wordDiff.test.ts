import { describe, expect, it } from "vitest";
import { diffWords, editScript, MAX_DIFF_CHARS, MAX_DIFF_EDITS, MAX_DIFF_TOKENS, tokenize, type TextPiece } from "./wordDiff";

const side = (pieces: TextPiece[], drop: "added" | "removed") =>
  pieces
    .filter((piece) => piece.kind !== drop)
    .map((piece) => piece.text)
    .join("");

/** Every difference must give back both texts: the older without additions, the newer without removals. */
function expectFaithful(older: string, newer: string, pieces: TextPiece[]) {
  expect(side(pieces, "added")).toBe(older);
  expect(side(pieces, "removed")).toBe(newer);
  for (let i = 1; i < pieces.length; i++) expect(pieces[i]!.kind === pieces[i - 1]!.kind, `pieces ${i - 1} and ${i} of one kind`).toBe(false);
  expect(pieces.every((piece) => piece.text !== "")).toBe(true);
}

// A small seeded generator, so that a failing case can be run again.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const WORDS = ["alpha", "beta", "gamma", "delta", "Äpfel", "naïve", "x", "42", ",", ".", " ", "  ", "\n", "—", "😀"];

function text(next: () => number, length: number): string {
  let out = "";
  for (let i = 0; i < length; i++) out += WORDS[Math.floor(next() * WORDS.length)]! + (next() < 0.6 ? " " : "");
  return out;
}

function mutate(next: () => number, source: string): string {
  const tokens = tokenize(source);
  const out: string[] = [];
  for (const token of tokens) {
    const roll = next();
    if (roll < 0.08) continue;
    if (roll < 0.16) out.push(WORDS[Math.floor(next() * WORDS.length)]!);
    else out.push(token);
    if (next() < 0.05) out.push(" inserted ");
  }
  return out.join("");
}

describe("tokenize", () => {
  it("cuts words, runs of white space and single other characters, whole code points", () => {
    expect(tokenize("Grüße, Welt!  x_1\n😀")).toEqual(["Grüße", ",", " ", "Welt", "!", "  ", "x_1", "\n", "😀"]);
    expect(tokenize("")).toEqual([]);
  });
});

describe("diffWords", () => {
  it.each<[string, string, string, TextPiece[]]>([
    [
      "one word replaced",
      "the quick brown fox",
      "the slow brown fox",
      [
        { kind: "same", text: "the " },
        { kind: "removed", text: "quick" },
        { kind: "added", text: "slow" },
        { kind: "same", text: " brown fox" },
      ],
    ],
    [
      "a word inserted",
      "hello world",
      "hello big world",
      [
        { kind: "same", text: "hello " },
        { kind: "added", text: "big " },
        { kind: "same", text: "world" },
      ],
    ],
    [
      "a word deleted at the end",
      "hello world",
      "hello",
      [
        { kind: "same", text: "hello" },
        { kind: "removed", text: " world" },
      ],
    ],
    [
      "whole words, not letters",
      "brown",
      "red",
      [
        { kind: "removed", text: "brown" },
        { kind: "added", text: "red" },
      ],
    ],
    [
      "a lone space between two replacements joins them",
      "a quick brown b",
      "a slow red b",
      [
        { kind: "same", text: "a " },
        { kind: "removed", text: "quick brown" },
        { kind: "added", text: "slow red" },
        { kind: "same", text: " b" },
      ],
    ],
    [
      "punctuation on its own",
      "Yes.",
      "Yes!",
      [
        { kind: "same", text: "Yes" },
        { kind: "removed", text: "." },
        { kind: "added", text: "!" },
      ],
    ],
    ["from nothing", "", "new text", [{ kind: "added", text: "new text" }]],
    ["to nothing", "old", "", [{ kind: "removed", text: "old" }]],
    ["equal", "same", "same", [{ kind: "same", text: "same" }]],
    ["both empty", "", "", []],
  ])("%s", (_name, older, newer, expected) => {
    const pieces = diffWords(older, newer);
    expect(pieces).toEqual(expected);
    expectFaithful(older, newer, pieces);
  });

  it("gives back both texts for generated edits", () => {
    const next = random(7);
    for (let round = 0; round < 300; round++) {
      const older = text(next, Math.floor(next() * 40));
      const newer = next() < 0.2 ? text(next, Math.floor(next() * 40)) : mutate(next, older);
      expectFaithful(older, newer, diffWords(older, newer));
    }
  });

  it("finds a shortest edit script", () => {
    // Keeping "b c" is the only way to two edits.
    expect(editScript(["a", "b", "c"], ["b", "c", "d"], 10)).toEqual(["removed", "same", "same", "added"]);
    expect(editScript([], [], 10)).toEqual([]);
    expect(editScript(["a", "b"], ["c", "d"], 3)).toBeNull();
  });

  it("keeps a small edit in a 100 KB block small", () => {
    const older = Array.from({ length: 16_000 }, (_, i) => `word${i % 97}`).join(" ");
    expect(older.length).toBeGreaterThan(100_000);
    const newer = older.replace("word50 word51", "word50 changed word51");
    const started = performance.now();
    const pieces = diffWords(older, newer);
    console.log(`word difference of a ${older.length}-character block with one insertion: ${(performance.now() - started).toFixed(1)} ms`);
    expect(pieces.map((piece) => piece.kind)).toEqual(["same", "added", "same"]);
    expect(pieces[1]!.text).toBe("changed ");
    expectFaithful(older, newer, pieces);
  });

  it("shows what is beyond its limits as one replacement, with the common start and end kept", () => {
    const next = random(11);
    const a = text(next, MAX_DIFF_TOKENS);
    const b = text(next, MAX_DIFF_TOKENS);
    const cases: [string, string, string][] = [
      ["too many tokens", "head " + a + " tail", "head " + b + " tail"],
      // Fewer tokens than the limit, but every other one differs.
      [
        "too many edits",
        Array.from({ length: MAX_DIFF_EDITS * 2 }, (_, i) => `a${i}`).join(" "),
        Array.from({ length: MAX_DIFF_EDITS * 2 }, (_, i) => `b${i}`).join(" "),
      ],
      ["too many characters", "start " + "x".repeat(MAX_DIFF_CHARS) + " end", "start " + "y".repeat(MAX_DIFF_CHARS) + " end"],
    ];
    for (const [name, older, newer] of cases) {
      const started = performance.now();
      const pieces = diffWords(older, newer);
      console.log(`word difference beyond its limits (${name}): ${(performance.now() - started).toFixed(1)} ms`);
      expectFaithful(older, newer, pieces);
      expect(pieces.filter((piece) => piece.kind !== "same").length, name).toBeLessThanOrEqual(2);
    }
    const long = diffWords("start " + "x".repeat(MAX_DIFF_CHARS) + " end", "start " + "y".repeat(MAX_DIFF_CHARS) + " end");
    expect(long[0]).toEqual({ kind: "same", text: "start " });
    expect(long[long.length - 1]).toEqual({ kind: "same", text: " end" });
  });
});
