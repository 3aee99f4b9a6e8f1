// Markup similarity of two rendered HTML texts.
//
// Both texts are cut into tokens: every tag (`<...>`, attributes included) is one
// token, and every run of text between white space and tags is one token. The
// similarity is 1 − D / (N + M), where N and M are the token counts and D the
// number of tokens to delete and insert to turn one list into the other (the
// insert/delete edit distance, found with the O((N+M)·D) shortest-edit-script
// walk). It is 1 for identical markup and 0 when no token is shared; it equals
// 2·LCS / (N + M), the diff ratio over tokens.

export function htmlTokens(html: string): string[] {
  return html.match(/<[^>]*>|[^\s<]+/g) ?? [];
}

/** Tokens to delete plus tokens to insert to turn `a` into `b`. */
export function editDistance(a: readonly string[], b: readonly string[]): number {
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const n = endA - start;
  const m = endB - start;
  if (n === 0 || m === 0) return n + m;
  const max = n + m;
  const offset = max + 1;
  const furthest = new Int32Array(2 * max + 3);
  for (let d = 0; d <= max; d++) {
    for (let k = -d; k <= d; k += 2) {
      let x =
        k === -d || (k !== d && furthest[offset + k - 1]! < furthest[offset + k + 1]!) ? furthest[offset + k + 1]! : furthest[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[start + x] === b[start + y]) {
        x++;
        y++;
      }
      furthest[offset + k] = x;
      if (x >= n && y >= m) return d;
    }
  }
  return max;
}

export interface Similarity {
  similarity: number;
  distance: number;
  tokens: number;
}

export function markupSimilarity(expected: string, actual: string): Similarity {
  const a = htmlTokens(expected);
  const b = htmlTokens(actual);
  const tokens = a.length + b.length;
  const distance = editDistance(a, b);
  return { similarity: tokens === 0 ? 1 : 1 - distance / tokens, distance, tokens };
}

/** The first place where two texts part, with a little context from each, on one line each. */
export function shortDiff(expected: string, actual: string, width = 160): string {
  let start = 0;
  while (start < expected.length && start < actual.length && expected[start] === actual[start]) start++;
  let tail = 0;
  while (
    tail < expected.length - start &&
    tail < actual.length - start &&
    expected[expected.length - 1 - tail] === actual[actual.length - 1 - tail]
  ) {
    tail++;
  }
  const from = Math.max(0, start - 40);
  const piece = (text: string) => JSON.stringify(text.slice(from, Math.min(text.length - tail, start + width) + 20));
  return `    expected … ${piece(expected)}\n    exported … ${piece(actual)}`;
}
