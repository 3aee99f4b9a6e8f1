import { describe, expect, it } from "vitest";
import type { Block, InlineItem } from "../document";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { looksLikeMarkdown } from "./looksLikeMarkdown";
import { fencedRanges, markdownToBlocks } from "./markdownToBlocks";
import { parseMarkdownBasic } from "./parseMarkdownBasic";

const run = (text: string, styles: Record<string, unknown> = {}): InlineItem => ({ type: "text", text, styles }) as InlineItem;
const para = (...content: InlineItem[]): Block => ({ type: "paragraph", content, children: [] });

/** Only what a round trip must keep: type, the props named, inline content and children. */
function shape(blocks: Block[]): unknown[] {
  return blocks.map((block) => {
    const out: Record<string, unknown> = { type: block.type };
    const props = block.props ?? {};
    for (const key of ["level", "style", "source", "spec", "language", "checked", "url"]) {
      if (props[key] !== undefined) out[key] = props[key];
    }
    if (Array.isArray(block.content)) out.content = block.content;
    if (block.children?.length) out.children = shape(block.children);
    return out;
  });
}

const CHART = JSON.stringify({ type: "bar", data: { columns: ["Label", "A"], rows: [["Q1", 4], ["Q2", 7]] } });

describe("blocks to Markdown and back", () => {
  const cases: { name: string; blocks: Block[]; markdown: string; back?: Block[] }[] = [
    {
      name: "headings and paragraphs",
      blocks: [{ type: "heading", props: { level: 2 }, content: [run("Setup")] }, para(run("Plain "), run("bold", { bold: true }))],
      markdown: "## Setup\n\nPlain **bold**\n",
    },
    {
      name: "a diagram",
      blocks: [{ type: "diagram", props: { source: "graph TD" } }],
      markdown: "```mermaid\ngraph TD\n```\n",
    },
    {
      name: "a chart as pretty JSON, back as its compact form",
      blocks: [{ type: "chart", props: { spec: CHART } }],
      markdown: "```folvane-chart\n" + JSON.stringify(JSON.parse(CHART), null, 2) + "\n```\n",
    },
    {
      name: "a hint",
      blocks: [{ type: "hint", props: { style: "warning" }, content: [run("Take care")] }],
      markdown: '{% hint style="warning" %}\n\nTake care\n\n{% endhint %}\n',
    },
    {
      name: "a hint with a nested list",
      blocks: [
        {
          type: "hint",
          props: { style: "success" },
          content: [run("Steps")],
          children: [{ type: "bulletListItem", content: [run("one")] }, { type: "bulletListItem", content: [run("two")] }],
        },
      ],
      markdown: '{% hint style="success" %}\n\nSteps\n\n* one\n* two\n\n{% endhint %}\n',
    },
    {
      name: "a hint with an unknown style",
      blocks: [{ type: "hint", props: { style: "odd" }, content: [run("x")] }],
      markdown: '{% hint style="info" %}\n\nx\n\n{% endhint %}\n',
      back: [{ type: "hint", props: { style: "info" }, content: [run("x")] }],
    },
    {
      name: "a page link as its label",
      blocks: [para(run("See "), { type: "pageLink", props: { pageId: "p-1", label: "Setup" } })],
      markdown: "See Setup\n",
      back: [para(run("See Setup"))],
    },
    {
      name: "raised, lowered and both",
      blocks: [para(run("H"), run("2", { subscript: true }), run("O and x"), run("2", { superscript: true }), run(" "), run("n", { superscript: true, subscript: true }))],
      markdown: "H~2~O and x^2^ ~^n^~\n",
    },
    {
      name: "lists, check items and a quote",
      blocks: [
        { type: "numberedListItem", content: [run("first")], children: [{ type: "bulletListItem", content: [run("inner")] }] },
        { type: "numberedListItem", content: [run("second")] },
        { type: "checkListItem", props: { checked: true }, content: [run("done")] },
        { type: "quote", content: [run("said")] },
      ],
      markdown: "1. first\n   * inner\n2. second\n\n* [x] done\n\n> said\n",
    },
    {
      name: "code with a language, a divider, an image",
      blocks: [
        { type: "codeBlock", props: { language: "ts" }, content: [run("let a = 1;")] },
        { type: "divider" },
        { type: "image", props: { url: "https://example.org/a.png", name: "a.png" } },
      ],
      markdown: "```ts\nlet a = 1;\n```\n\n***\n\n![a.png](https://example.org/a.png)\n",
    },
    {
      name: "links, inline code, strike-through and italic",
      blocks: [para({ type: "link", href: "https://example.org/", content: [run("site") as never] }, run(" "), run("x", { code: true }), run(" "), run("gone", { strike: true }), run(" "), run("it", { italic: true }))],
      markdown: "[site](https://example.org/) `x` ~~gone~~ *it*\n",
    },
  ];

  it.each(cases)("$name", async ({ blocks, markdown, back }) => {
    const written = await blocksToMarkdown(blocks);
    expect(written).toBe(markdown);
    expect(shape(await markdownToBlocks(written))).toEqual(shape(back ?? blocks));
  });

  it("writes a chart whose spec is not JSON as its raw text, which stays a code block", async () => {
    const written = await blocksToMarkdown([{ type: "chart", props: { spec: "{not json" } }]);
    expect(written).toBe("```folvane-chart\n{not json\n```\n");
    expect(shape(await markdownToBlocks(written))).toEqual([{ type: "codeBlock", language: "folvane-chart", content: [run("{not json")] }]);
  });

  it("writes an empty page as a single line break", async () => {
    expect(await blocksToMarkdown([])).toBe("\n");
    expect(await blocksToMarkdown([para()])).toBe("\n");
  });
});

describe("reading Markdown", () => {
  it("cuts raised and lowered text but leaves spaced carets and inline code alone", async () => {
    const [h2o, spaced, code] = await parseMarkdownBasic("H^2^O\n\na ^ b ^ c\n\n`x^2^`");
    expect(h2o?.content).toEqual([run("H"), run("2", { superscript: true }), run("O")]);
    expect(spaced?.content).toEqual([run("a ^ b ^ c")]);
    expect(code?.content).toEqual([run("x^2^", { code: true })]);
  });

  it("leaves hint markers inside a fence as code, and finds a hint after it", async () => {
    const markdown = '```\n{% hint style="danger" %}\ninside\n{% endhint %}\n```\n\n{% hint style="danger" %}\noutside\n{% endhint %}\n';
    expect(shape(await markdownToBlocks(markdown))).toEqual([
      { type: "codeBlock", language: "text", content: [run('{% hint style="danger" %}\ninside\n{% endhint %}')] },
      { type: "hint", style: "danger", content: [run("outside")] },
    ]);
  });

  it("reads a hint of several paragraphs, CR LF line ends and text around it", async () => {
    const markdown = 'Before\r\n\r\n{% hint %}\r\none\r\n\r\ntwo\\\r\n{% endhint %}\r\nAfter';
    expect(shape(await markdownToBlocks(markdown))).toEqual([
      { type: "paragraph", content: [run("Before")] },
      { type: "hint", style: "info", content: [run("one"), run("\n"), run("two")] },
      { type: "paragraph", content: [run("After")] },
    ]);
  });

  it("finds each hint once when several conversions run at the same time", async () => {
    const markdown = '## Setup\n\n{% hint style="warning" %}\nCareful\n{% endhint %}\n\nafter';
    const results = await Promise.all([markdownToBlocks(markdown), markdownToBlocks(markdown), markdownToBlocks(markdown)]);
    for (const blocks of results) expect(blocks.map((block) => block.type)).toEqual(["heading", "hint", "paragraph"]);
  });

  it("keeps an opening marker without a closing one as text", async () => {
    expect(shape(await markdownToBlocks('{% hint style="info" %}\n\nalone'))).toEqual([
      { type: "paragraph", content: [run('{% hint style="info" %}')] },
      { type: "paragraph", content: [run("alone")] },
    ]);
  });

  it("keeps a mermaid fence with only white space as code", async () => {
    expect(shape(await markdownToBlocks("```mermaid\n  \n```"))).toEqual([{ type: "codeBlock", language: "mermaid", content: [run("  ")] }]);
  });

  it("finds fenced ranges of both fence characters, an unclosed one running to the end", () => {
    const text = "a\n```js\n~~~\n```\nb\n~~~~\n```\nc";
    expect(fencedRanges(text)).toEqual([
      [2, 15],
      [18, text.length],
    ]);
  });
});

describe("looksLikeMarkdown", () => {
  it.each([
    ["# Title", true],
    ["  - item", true],
    ["12. twelve", true],
    ["> quoted", true],
    ["```", true],
    ["~~~", true],
    ["| a | b |", true],
    ['{%hint style="info" %}', true],
    ["Run `make all`", true],
    ["see [docs](https://x)", true],
    ["a **bold** word", true],
    ["Just a sentence.", false],
    ["#hashtag and 3.5 apples", false],
    ["price: 5 * 3", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeMarkdown(text)).toBe(expected);
  });
});
