import { describe, expect, it } from "vitest";
import type { Block } from "../document";
import { blocksToMarkdown } from "./blocksToMarkdown";
import { combinedMarkdown, exportFileList, type ExportNode } from "./exportTree";
import { buildImportTree } from "./importTree";
import { markdownToBlocks } from "./markdownToBlocks";

// A page as documentation sites keep them: front matter, then the page's title heading.
const DOC_PAGE = [
  "---",
  "title: Notes for Translators",
  "category: Contributing",
  "# shown in the side bar",
  "tags:",
  "  - i18n",
  "  - po files",
  "---",
  "",
  "# Notes for Translators",
  "",
  "The `po/` folder holds the files.",
  "",
].join("\n");

const YAML = "title: Notes for Translators\ncategory: Contributing\n# shown in the side bar\ntags:\n  - i18n\n  - po files";

const text = (block: Block | undefined) =>
  Array.isArray(block?.content) ? block.content.map((item) => (item as { text?: string }).text ?? "").join("") : "";

describe("front matter", () => {
  it("imports as a YAML code block at the top, never as a heading", async () => {
    const blocks = await markdownToBlocks(DOC_PAGE);
    expect(blocks[0]).toMatchObject({ type: "codeBlock", props: { language: "yaml" } });
    expect(text(blocks[0])).toBe(YAML);
    expect(blocks.slice(1).map((block) => [block.type, text(block)])).toEqual([
      ["heading", "Notes for Translators"],
      ["paragraph", "The po/ folder holds the files."],
    ]);
  });

  it.each([
    ["a documentation page", DOC_PAGE],
    ["front matter alone", "---\nlayout: default\n---\n"],
    ["empty front matter", "---\n---\n\nText.\n"],
    ["blank lines and trailing spaces inside", "---\nkey: value  \n\nother: |\n  two\n  lines\n---\n\nText.\n"],
    ["a hint right after it", '---\na: 1\n---\n\n{% hint style="warning" %}\n\nTake care\n\n{% endhint %}\n'],
  ])("comes back out byte for byte: %s", async (_name, markdown) => {
    expect(await blocksToMarkdown(await markdownToBlocks(markdown))).toBe(markdown);
  });

  it.each([
    ["not on the first line", "\n---\ntitle: x\n---\n"],
    ["after text", "Intro\n\n---\ntitle: x\n---\n"],
    ["without a closing line", "---\ntitle: x\n"],
    ["opened by four dashes", "----\ntitle: x\n---\n"],
  ])("is not found %s", async (_name, markdown) => {
    const blocks = await markdownToBlocks(markdown);
    expect(blocks.some((block) => block.type === "codeBlock")).toBe(false);
  });

  it("leaves the title to the heading after it, or to the file name", async () => {
    expect(buildImportTree(await markdownToBlocks(DOC_PAGE), "TRANSLATORS", "single", 1).roots[0]!.title).toBe("Notes for Translators");
    expect(buildImportTree(await markdownToBlocks("---\ntitle: x\n---\n\nText.\n"), "notes", "single", 1).roots[0]!.title).toBe("notes");
  });

  it("exports a YAML block as front matter only when it is the page's first block and could be one", async () => {
    const yaml = (code: string): Block => ({
      type: "codeBlock",
      props: { language: "yaml" },
      content: [{ type: "text", text: code, styles: {} }],
      children: [],
    });
    const para: Block = { type: "paragraph", content: [{ type: "text", text: "Text", styles: {} }], children: [] };
    expect(await blocksToMarkdown([yaml("a: 1"), para])).toBe("---\na: 1\n---\n\nText\n");
    expect(await blocksToMarkdown([para, yaml("a: 1")])).toBe("Text\n\n```yaml\na: 1\n```\n");
    // A "---" line inside would end front matter early.
    expect(await blocksToMarkdown([yaml("a: 1\n---\nb: 2"), para])).toBe("```yaml\na: 1\n---\nb: 2\n```\n\nText\n");
  });

  it("goes into a folder export as front matter, and into a combined file as a fenced block with its comments kept", async () => {
    const pages: Record<string, Block[]> = {
      guide: await markdownToBlocks("# Guide\n\nStart here.\n"),
      notes: await markdownToBlocks(DOC_PAGE),
    };
    const load = async (id: string) => pages[id] ?? [];
    const guide: ExportNode = {
      id: "guide",
      title: "Guide",
      kind: "page",
      children: [{ id: "notes", title: "Notes for Translators", kind: "page" }],
    };
    const files = await exportFileList(guide, load);
    expect(files[1]).toEqual({ rel_path: "Guide/Notes for Translators.md", content: DOC_PAGE });
    expect(await combinedMarkdown(guide, load)).toBe(
      "# Guide\n\nStart here.\n\n## Notes for Translators\n\n```yaml\n" + YAML + "\n```\n\nThe `po/` folder holds the files.\n",
    );
  });
});
