import { HtmlRenderer, Parser } from "commonmark";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import type { Block, InlineItem } from "../document";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { looksLikeMarkdown } from "./looksLikeMarkdown";
import { fencedRanges, markdownToBlocks } from "./markdownToBlocks";
import { parseMarkdownBasic } from "./parseMarkdownBasic";

const run = (text: string, styles: Record<string, unknown> = {}): InlineItem => ({ type: "text", text, styles }) as InlineItem;
const para = (...content: InlineItem[]): Block => ({ type: "paragraph", content, children: [] });

const inlineTextOf = (block: Block) =>
  Array.isArray(block.content) ? block.content.map((item) => (item as { text?: string }).text ?? "").join("") : "";

/** Only what a round trip must keep: type, the props named, inline content and children. */
function shape(blocks: Block[]): unknown[] {
  return blocks.map((block) => {
    const out: Record<string, unknown> = { type: block.type };
    const props = block.props ?? {};
    for (const key of ["level", "style", "source", "spec", "language", "checked", "url", "href", "inlineAfter", "loose"]) {
      if (props[key] !== undefined) out[key] = props[key];
    }
    if (block.content !== undefined) out.content = block.content;
    if (block.children?.length) out.children = shape(block.children);
    return out;
  });
}

const CHART = JSON.stringify({
  type: "bar",
  data: {
    columns: ["Label", "A"],
    rows: [
      ["Q1", 4],
      ["Q2", 7],
    ],
  },
});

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
          children: [
            { type: "bulletListItem", content: [run("one")] },
            { type: "bulletListItem", content: [run("two")] },
          ],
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
      blocks: [
        para(
          run("H"),
          run("2", { subscript: true }),
          run("O and x"),
          run("2", { superscript: true }),
          run(" "),
          run("n", { superscript: true, subscript: true }),
        ),
      ],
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
      blocks: [
        para(
          { type: "link", href: "https://example.org/", content: [run("site") as never] },
          run(" "),
          run("x", { code: true }),
          run(" "),
          run("gone", { strike: true }),
          run(" "),
          run("it", { italic: true }),
        ),
      ],
      markdown: "[site](https://example.org/) `x` ~~gone~~ *it*\n",
    },
    {
      name: "inline code inside link text, in bold and in strike-through",
      blocks: [
        para(
          run("See "),
          { type: "link", href: "https://example.com", content: [run("the "), run("foo()", { code: true }), run(" docs")] as never },
          run(" "),
          run("a", { bold: true, code: true }),
          run(" "),
          run("b", { strike: true, code: true }),
        ),
      ],
      markdown: "See [the `foo()` docs](https://example.com) **`a`** ~~`b`~~\n",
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

const renderer = new HtmlRenderer();
const render = (markdown: string) => renderer.render(new Parser().parse(markdown)).replace(/\s+/g, " ").trim();
const link = (href: string, text: string, title?: string): InlineItem =>
  ({ type: "link", href, content: [run(text)], ...(title ? { title } : {}) }) as InlineItem;
const cell = (text: string, textAlignment?: string) => ({
  type: "tableCell",
  content: text ? [run(text)] : [],
  props: { colspan: 1, rowspan: 1, ...(textAlignment ? { textAlignment } : {}) },
});

describe("Markdown forms through import and export", () => {
  // Each case: the Markdown as written elsewhere, the blocks it becomes, and the
  // Markdown written back, which must render to the same HTML as the original.
  const cases: { name: string; markdown: string; blocks?: unknown[]; written: string; sameHtml?: false }[] = [
    { name: "a soft break stays soft", markdown: "one\ntwo\n", blocks: [{ type: "paragraph", content: [run("one two")] }], written: "one two\n" },
    {
      name: "hard breaks of both kinds stay hard",
      markdown: "one\\\ntwo  \nthree\n",
      blocks: [{ type: "paragraph", content: [run("one\ntwo\nthree")] }],
      written: "one\\\ntwo\\\nthree\n",
    },
    {
      name: "a reference link, resolved with its title",
      markdown: '[the docs][d]\n\n[d]: https://example.org/docs "Docs"\n',
      blocks: [{ type: "paragraph", content: [link("https://example.org/docs", "the docs", "Docs")] }],
      written: '[the docs](https://example.org/docs "Docs")\n',
    },
    {
      name: "an autolink",
      markdown: "See <https://example.org/>.\n",
      blocks: [{ type: "paragraph", content: [run("See "), link("https://example.org/", "https://example.org/"), run(".")] }],
      written: "See <https://example.org/>.\n",
    },
    {
      name: "a link title",
      markdown: '[a](/u "The title")\n',
      blocks: [{ type: "paragraph", content: [link("/u", "a", "The title")] }],
      written: '[a](/u "The title")\n',
    },
    {
      name: "a linked image",
      markdown: "[![Build](https://example.org/b.svg)](https://example.org/ci)\n",
      blocks: [{ type: "image", url: "https://example.org/b.svg", href: "https://example.org/ci" }],
      written: "[![Build](https://example.org/b.svg)](https://example.org/ci)\n",
    },
    {
      name: "a row of badges becomes one image each and is written back as a row",
      markdown: "[![a](/a.svg)](/x) [![b](/b.svg)](/y)\n![c](/c.svg)![d](/d.svg)\n",
      blocks: [
        { type: "image", url: "/a.svg", href: "/x" },
        { type: "image", url: "/b.svg", href: "/y", inlineAfter: " " },
        { type: "image", url: "/c.svg", inlineAfter: " " },
        { type: "image", url: "/d.svg", inlineAfter: "" },
      ],
      written: "[![a](/a.svg)](/x) [![b](/b.svg)](/y) ![c](/c.svg)![d](/d.svg)\n",
    },
    {
      name: "badges on lines of their own stay on their lines",
      markdown: "![a](/a.svg)  \n![b](/b.svg)\\\n![c](/c.svg)\n",
      blocks: [
        { type: "image", url: "/a.svg" },
        { type: "image", url: "/b.svg", inlineAfter: "\n" },
        { type: "image", url: "/c.svg", inlineAfter: "\n" },
      ],
      written: "![a](/a.svg)\\\n![b](/b.svg)\\\n![c](/c.svg)\n",
    },
    {
      name: "badges after a heading's title and after text stay on their line",
      markdown: "# Tool [![v](/v.svg)](/n)\n\nBuilt by ![ci](/ci.svg)\n\n![alone](/p.png)\n",
      blocks: [
        { type: "heading", level: 1, content: [run("Tool")] },
        { type: "image", url: "/v.svg", href: "/n", inlineAfter: " " },
        { type: "paragraph", content: [run("Built by")] },
        { type: "image", url: "/ci.svg", inlineAfter: " " },
        { type: "image", url: "/p.png" },
      ],
      written: "# Tool [![v](/v.svg)](/n)\n\nBuilt by ![ci](/ci.svg)\n\n![alone](/p.png)\n",
    },
    {
      name: "indented code as a code block",
      markdown: "    let a = 1;\n      indented();\n",
      blocks: [{ type: "codeBlock", language: "text", content: [run("let a = 1;\n  indented();")] }],
      written: "```\nlet a = 1;\n  indented();\n```\n",
    },
    {
      name: "a fence without a language is written without one",
      markdown: "```\nplain\n```\n",
      blocks: [{ type: "codeBlock", language: "text", content: [run("plain")] }],
      written: "```\nplain\n```\n",
    },
    {
      name: "a fence with an info string beyond the language",
      markdown: "```js title=a.js\nx\n```\n",
      blocks: [{ type: "codeBlock", language: "js title=a.js", content: [run("x")] }],
      written: "```js title=a.js\nx\n```\n",
    },
    {
      name: "nested lists of both kinds",
      markdown: "* a\n  * b\n    1. c\n    2. d\n* e\n",
      blocks: [
        {
          type: "bulletListItem",
          content: [run("a")],
          children: [
            {
              type: "bulletListItem",
              content: [run("b")],
              children: [
                { type: "numberedListItem", content: [run("c")] },
                { type: "numberedListItem", content: [run("d")] },
              ],
            },
          ],
        },
        { type: "bulletListItem", content: [run("e")] },
      ],
      written: "* a\n  * b\n    1. c\n    2. d\n* e\n",
    },
    {
      name: "a numbered list that starts later",
      markdown: "3. c\n4. d\n",
      blocks: [
        { type: "numberedListItem", content: [run("c")] },
        { type: "numberedListItem", content: [run("d")] },
      ],
      written: "3. c\n4. d\n",
    },
    {
      name: "nested quotes and a quote of two paragraphs",
      markdown: "> outer\n>\n> > inner\n\n> one\n>\n> two\n",
      blocks: [
        { type: "quote", content: [run("outer")], children: [{ type: "quote", content: [run("inner")] }] },
        { type: "quote", content: [run("one")], children: [{ type: "paragraph", content: [run("two")] }] },
      ],
      written: "> outer\n>\n> > inner\n\n> one\n>\n> two\n",
    },
    {
      name: "a loose item keeps its code inside",
      markdown: "1. Run:\n\n   ```sh\n   make\n   ```\n2. Done\n",
      written: "1. Run:\n\n   ```sh\n   make\n   ```\n\n2. Done\n",
    },
    {
      name: "a loose list of one-line items stays loose",
      markdown: "- a\n\n- b\n",
      blocks: [
        { type: "bulletListItem", loose: true, content: [run("a")] },
        { type: "bulletListItem", loose: true, content: [run("b")] },
      ],
      written: "* a\n\n* b\n",
    },
    {
      name: "a tight list with code in an item stays tight",
      markdown: "- a\n  ```sh\n  make\n  ```\n- b\n",
      written: "* a\n  ```sh\n  make\n  ```\n* b\n",
    },
    {
      name: "a table with alignment",
      markdown: "| a | b | c |\n| - | :-: | -: |\n| 1 | 2 | 3 |\n",
      blocks: [
        {
          type: "table",
          content: {
            type: "tableContent",
            columnWidths: [null, null, null],
            headerRows: 1,
            rows: [{ cells: [cell("a"), cell("b", "center"), cell("c", "right")] }, { cells: [cell("1"), cell("2", "center"), cell("3", "right")] }],
          },
        },
      ],
      written: "| a | b | c |\n| - | :-: | -: |\n| 1 | 2 | 3 |\n",
    },
    {
      name: "a body row with more cells than the header loses the extra ones, as when rendered",
      markdown: "| a | b |\n| - | - |\n| 1 |\n| 1 | 2 | 3 |\n",
      written: "| a | b |\n| - | - |\n| 1 | |\n| 1 | 2 |\n",
      // The renderer used here has no tables; one that has them shows the original with these cells.
      sameHtml: false,
    },
    {
      name: "task items",
      markdown: "- [ ] todo\n- [x] done\n",
      blocks: [
        { type: "checkListItem", checked: false, content: [run("todo")] },
        { type: "checkListItem", checked: true, content: [run("done")] },
      ],
      written: "* [ ] todo\n* [x] done\n",
    },
    {
      name: "strike-through, and a single tilde that is not",
      markdown: "~~gone~~ and ~x~\n",
      blocks: [{ type: "paragraph", content: [run("gone", { strike: true }), run(" and "), run("x", { subscript: true })] }],
      written: "~~gone~~ and ~x~\n",
    },
    {
      name: "a lowered word inside runs of three tildes",
      markdown: "This will ~~~not~~~ strike.\n",
      blocks: [{ type: "paragraph", content: [run("This will ~~"), run("not", { subscript: true }), run("~~ strike.")] }],
      written: "This will ~~~not~~~ strike.\n",
    },
    {
      name: "headings of all six levels",
      markdown: "# 1\n\n## 2\n\n### 3\n\n#### 4\n\n##### 5\n\n###### 6\n",
      blocks: [1, 2, 3, 4, 5, 6].map((level) => ({ type: "heading", level, content: [run(String(level))] })),
      written: "# 1\n\n## 2\n\n### 3\n\n#### 4\n\n##### 5\n\n###### 6\n",
    },
    {
      name: "emphasis inside emphasis, and marks around a link",
      markdown: "*a **b** c* **see [docs](/d)**\n",
      written: "*a **b** c* **see [docs](/d)**\n",
    },
    {
      name: "italic of a link's text alone stays inside the link, bold goes outside",
      markdown: "the [*Book*](/b), *[c](/c) d*, **[e](/e)** and **[f](/f) g**\n",
      written: "the [*Book*](/b), *[c](/c) d*, **[e](/e)** and **[f](/f) g**\n",
    },
    {
      name: "a raw HTML block goes back out as it was",
      markdown: '<p align="center">\n  <a href="https://example.org/">home</a>\n</p>\n',
      blocks: [{ type: "paragraph", content: [run('<p align="center">\n  <a href="https://example.org/">home</a>\n</p>')] }],
      written: '<p align="center">\n  <a href="https://example.org/">home</a>\n</p>\n',
    },
    {
      name: "text that looks like Markdown stays text",
      markdown: "\\*not italic\\* and 1\\. not a list\n",
      blocks: [{ type: "paragraph", content: [run("*not italic* and 1. not a list")] }],
      written: "\\*not italic\\* and 1. not a list\n",
    },
  ];

  it.each(cases)("$name", async ({ markdown, blocks, written, sameHtml }) => {
    const imported = await markdownToBlocks(markdown);
    if (blocks) expect(shape(imported)).toEqual(blocks);
    const exported = await blocksToMarkdown(imported);
    expect(exported).toBe(written);
    if (sameHtml !== false) expect(render(exported)).toBe(render(markdown));
  });

  // What the page document cannot hold is kept as text the user can see, never dropped.
  it.each([
    ["a raw HTML block", "<div>\nhi\n</div>\n", "<div>\nhi\n</div>"],
    ["an HTML comment", "<!-- note -->\n", "<!-- note -->"],
    ["inline HTML", "press <kbd>Enter</kbd>\n", "press <kbd>Enter</kbd>"],
    ["a footnote", "a[^1]\n\n[^1]: the note\n", "a[^1]"],
    ["a footnote whose note is one word", "a[^1]\n\n[^1]: note\n", "a[^1]"],
    ["a reference without a definition", "[nowhere][x]\n", "[nowhere][x]"],
    ["a tag at the start of a line of text", "<b>bold</b> words\n", "<b>bold</b> words"],
  ])("keeps %s as visible text", async (_name, markdown, text) => {
    const blocks = await markdownToBlocks(markdown);
    expect(blocks[0]?.type).toBe("paragraph");
    expect(inlineTextOf(blocks[0]!)).toBe(text);
    expect(await markdownToBlocks(await blocksToMarkdown(blocks))).toEqual(blocks);
  });

  it("keeps a footnote's text after its label", async () => {
    const blocks = await markdownToBlocks("a[^1]\n\n[^1]: the note\n");
    expect(blocks.map(inlineTextOf)).toEqual(["a[^1]", "[^1]: the note"]);
  });

  it("resolves a reference inside a hint from a definition outside it", async () => {
    const blocks = await markdownToBlocks('{% hint style="info" %}\nsee [docs][d]\n{% endhint %}\n\n[d]: https://example.org/\n');
    expect(shape(blocks)).toEqual([{ type: "hint", style: "info", content: [run("see "), link("https://example.org/", "docs")] }]);
  });

  it("takes a label's first definition in the file, also inside a hint that defines it again", async () => {
    const blocks = await markdownToBlocks('[x]: /first\n\n{% hint style="info" %}\n[x]: /second\n\nuse [x]\n{% endhint %}\n\nand [x]\n');
    expect(shape(blocks)).toEqual([
      { type: "hint", style: "info", content: [run("use "), link("/first", "x")] },
      { type: "paragraph", content: [run("and "), link("/first", "x")] },
    ]);
  });

  it("writes an image caption as its title and reads it back", async () => {
    const blocks: Block[] = [{ type: "image", props: { url: "/a.png", name: "A", caption: "The A" } }];
    const written = await blocksToMarkdown(blocks);
    expect(written).toBe('![A](/a.png "The A")\n');
    expect((await markdownToBlocks(written))[0]?.props).toEqual({ url: "/a.png", name: "A", caption: "The A" });
  });

  it("writes a paragraph typed as HTML-looking text escaped, so it stays text", async () => {
    const blocks = [para(run("<b> is the bold tag"))];
    const written = await blocksToMarkdown(blocks);
    expect(written).toBe("\\<b> is the bold tag\n");
    expect(shape(await markdownToBlocks(written))).toEqual(shape(blocks));
  });

  it("writes Markdown-looking text of the editor escaped, and raised text with its marks unescaped", async () => {
    const written = await blocksToMarkdown([para(run("2 * 3 = 6 # not a heading "), run("n", { superscript: true }), run(" [x]"))]);
    expect(written).toBe("2 \\* 3 = 6 # not a heading ^n^ \\[x]\n");
    expect(shape(await markdownToBlocks(written))).toEqual([
      { type: "paragraph", content: [run("2 * 3 = 6 # not a heading "), run("n", { superscript: true }), run(" [x]")] },
    ]);
  });

  const pageLink = (label: string): InlineItem => ({ type: "pageLink", props: { pageId: label.toLowerCase(), label } }) as InlineItem;

  it.each([
    [
      "the space typed after a page link",
      [run("See also "), pageLink("Milestones"), run(" and "), pageLink("Risks"), run(" ")],
      "See also Milestones and Risks\n",
    ],
    ["spaces at a paragraph's start", [run("  indented")], "indented\n"],
    ["spaces around a line break", [run("one  \n  two")], "one\\\ntwo\n"],
    ["a bold word with a space after it", [run("Note: ", { bold: true }), run("read this")], "**Note:** read this\n"],
    ["a bold word with spaces around it", [run("b"), run(" x ", { bold: true }), run("c")], "b **x** c\n"],
    ["a bold run ending in a space at the end", [run("see "), run("this ", { bold: true })], "see **this**\n"],
  ])("writes %s as plain text, never a character reference", async (_name, content, expected) => {
    const written = await blocksToMarkdown([para(...content)]);
    expect(written).toBe(expected);
    expect(written).not.toContain("&#x");
  });

  it("trims line edges in headings, list items and table cells too", async () => {
    const written = await blocksToMarkdown([
      { type: "heading", props: { level: 2 }, content: [pageLink("Plan"), run(" ")], children: [] },
      { type: "bulletListItem", content: [run("item "), pageLink("Risks"), run(" ")], children: [] },
      {
        type: "table",
        content: {
          type: "tableContent",
          rows: [{ cells: [{ type: "tableCell", content: [pageLink("A"), run(" ")] }] }, { cells: [{ type: "tableCell", content: [run(" b ")] }] }],
        },
        children: [],
      } as unknown as Block,
    ]);
    expect(written).not.toContain("&#x");
    expect(written).toMatch(/^## Plan\n\n\* item Risks\n\n\| A +\|\n\| -+ \|\n\| b +\|\n$/);
  });

  // Real READMEs, read where they are installed (both MIT): the converter's own
  // writer, and a glob matcher's long one with tables, badges and reference links.
  const readmeOf = (name: string) => readFileSync(resolve("node_modules", name, name === "picomatch" ? "README.md" : "readme.md"), "utf8");

  it.each(["mdast-util-to-markdown", "picomatch"])(
    "brings the README of %s back the same",
    async (name) => {
      const readme = readmeOf(name);
      const blocks = await markdownToBlocks(readme);
      expect(blocks.filter((block) => block.type === "codeBlock").length).toBeGreaterThan(5);
      const exported = await blocksToMarkdown(blocks);
      expect(await markdownToBlocks(exported)).toEqual(blocks);
      expect(await blocksToMarkdown(await markdownToBlocks(exported))).toBe(exported);
      // The first section heading reads as it did.
      expect(render(exported)).toContain(render(readme.match(/^#{2} .*$/m)![0]));
    },
    0,
  );

  it("keeps the tables of a real README with their alignment", async () => {
    const tables = (await markdownToBlocks(readmeOf("picomatch"))).filter((block) => block.type === "table");
    expect(tables.length).toBe(5);
    const exported = await blocksToMarkdown(tables);
    expect(shape(await markdownToBlocks(exported))).toEqual(shape(tables));
  }, 0);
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
    const markdown = "Before\r\n\r\n{% hint %}\r\none\r\n\r\ntwo\\\r\n{% endhint %}\r\nAfter";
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

  // Expected blocks as `shape` gives them.
  const code = (language: string, text: string) => ({ type: "codeBlock", language, content: [run(text)] });
  const shaped = (...content: InlineItem[]) => ({ type: "paragraph", content });
  it.each([
    {
      name: "literal links end before trailing punctuation",
      markdown: "see www.example.org/a. and https://example.org/b, me@example.org!",
      blocks: [
        shaped(
          run("see "),
          link("http://www.example.org/a", "www.example.org/a"),
          run(". and "),
          link("https://example.org/b", "https://example.org/b"),
          run(", "),
          link("mailto:me@example.org", "me@example.org"),
          run("!"),
        ),
      ],
    },
    {
      name: "a literal link ends at a '<' and before an entity-like ending",
      markdown: "www.example.org/he<lp and www.example.org/?q=a&hl;",
      blocks: [
        shaped(
          link("http://www.example.org/he", "www.example.org/he"),
          run("<lp and "),
          link("http://www.example.org/?q=a", "www.example.org/?q=a"),
          run("&hl;"),
        ),
      ],
    },
    {
      name: "a mailto: or xmpp: before an address stays text",
      markdown: "mailto:me@example.org and xmpp:me@example.org/home",
      blocks: [
        shaped(
          run("mailto:"),
          link("mailto:me@example.org", "me@example.org"),
          run(" and xmpp:"),
          link("mailto:me@example.org", "me@example.org"),
          run("/home"),
        ),
      ],
    },
    {
      name: "a bare domain and a link written in brackets",
      markdown: "example.org and <mailto:me@example.org>",
      blocks: [shaped(run("example.org and "), link("mailto:me@example.org", "mailto:me@example.org"))],
    },
    {
      name: "a box without text after it, or not first in its item, is no task",
      markdown: "- [ ]not a box\n- a\n\n  [x] b\n",
      blocks: [
        { type: "bulletListItem", content: [run("[ ]not a box")] },
        { type: "bulletListItem", content: [run("a")], children: [{ type: "paragraph", content: [run("[x] b")] }] },
      ],
    },
    {
      name: "a fence's language with escapes and references resolved",
      markdown: "``` foo\\+bar f&ouml;\nx\n```\n",
      blocks: [code("foo+bar f\u00f6", "x")],
    },
    {
      name: "a definition cannot interrupt a paragraph",
      markdown: "Foo\n[bar]: /baz\n\n[bar]\n",
      blocks: [shaped(run("Foo [bar]: /baz")), shaped(run("[bar]"))],
    },
    {
      name: "a list of code items written apart is loose",
      markdown: "- ```\n  a\n  ```\n\n- ```\n  b\n  ```\n",
      blocks: [
        { type: "bulletListItem", loose: true, content: [], children: [code("text", "a")] },
        { type: "bulletListItem", loose: true, content: [], children: [code("text", "b")] },
      ],
    },
    {
      name: "a list of code items written close is tight",
      markdown: "- ```\n  a\n  ```\n- ```\n  b\n  ```\n",
      blocks: [
        { type: "bulletListItem", content: [], children: [code("text", "a")] },
        { type: "bulletListItem", content: [], children: [code("text", "b")] },
      ],
    },
  ])("reads $name", async ({ markdown, blocks }) => {
    expect(shape(await markdownToBlocks(markdown))).toEqual(blocks);
  });

  const allText = (blocks: readonly Block[]): string[] => blocks.flatMap((block) => [inlineTextOf(block), ...allText(block.children ?? [])]);
  it.each([
    ["quotes", "> ".repeat(120) + "deep words\n\nafter\n"],
    ["list items", Array.from({ length: 80 }, (_, depth) => `${"  ".repeat(depth)}- level ${depth}`).join("\n") + " deep words\n\nafter\n"],
  ])("keeps the text of %s nested deeper than the parser goes", async (_name, markdown) => {
    const texts = allText(await markdownToBlocks(markdown));
    expect(texts.some((text) => text.endsWith("deep words"))).toBe(true);
    expect(texts.at(-1)).toBe("after");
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
