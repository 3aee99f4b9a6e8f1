// Made-up text for the benchmarks: the same words in the same order on every run.

export function seededRandom(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
}

const VOCABULARY = Array.from({ length: 2000 }, (_, i) => `w${i.toString(36)}${"aeiou"[i % 5]}`);

/** Sentences of made-up words drawn by a generator of their own, so no other text shifts them. */
export function sentences(seed: number): (words: number) => string {
  const random = seededRandom(seed);
  return (words) => Array.from({ length: words }, () => VOCABULARY[Math.floor(random() * VOCABULARY.length)]).join(" ");
}

export const sentence = sentences(7);

/** About `bytes` of Markdown: chapters and sections, lists, code fences, hints and styled paragraphs. */
export function largeMarkdown(bytes: number): string {
  const sentence = sentences(7);
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    let part: string;
    if (i % 40 === 0) part = `# Chapter ${i}`;
    else if (i % 10 === 0) part = `## Section ${i}`;
    else if (i % 7 === 0) part = `* ${sentence(8)}\n* **${sentence(3)}** ${sentence(6)}\n  * ${sentence(5)}`;
    else if (i % 13 === 0) part = "```ts\nconst value = compute(" + i + ");\n```";
    else if (i % 29 === 0) part = `{% hint style="warning" %}\n${sentence(20)}\n{% endhint %}`;
    else part = `${sentence(40)} \`code\` [link](https://example.org/${i}) H^2^O.`;
    parts.push(part);
    size += part.length + 2;
  }
  return parts.join("\n\n");
}
