import { describe, expect, it } from "vitest";
import type { Block } from "../document";
import { combinedMarkdown, exportFileList, sanitizeFileName, uniqueName, type ExportNode } from "./exportTree";
import { buildImportTree, splitAtHeading, type ImportNode } from "./importTree";
import { markdownToBlocks } from "./markdownToBlocks";

let counter = 0;
const newId = () => `id-${++counter}`;
const titles = (nodes: ImportNode[]): unknown[] => nodes.map((node) => (node.children.length ? { [node.title]: titles(node.children) } : node.title));

const heading = (level: number, text: string): Block => ({
  type: "heading",
  props: { level },
  content: text === "" ? [] : [{ type: "text", text, styles: {} }],
});
const para = (text: string): Block => ({ type: "paragraph", content: [{ type: "text", text, styles: {} }] });

describe("splitting an import", () => {
  const withIntro = [para("intro"), heading(1, "A"), para("a"), heading(2, "A1"), para("a1"), heading(1, "B")];

  it("at H1 puts the introduction into a root page titled by the fallback, with A (and A1) and B below", () => {
    const tree = buildImportTree(withIntro, "File", "split", 1, newId);
    expect(titles(tree.roots)).toEqual([{ File: [{ A: ["A1"] }, "B"] }]);
    expect(tree.saves.map((save) => [save.title, save.blocks.length])).toEqual([
      ["File", 1],
      ["A", 2],
      ["A1", 2],
      ["B", 1],
    ]);
    expect(tree.saves.map((save) => save.id)).toEqual([
      tree.roots[0]!.id,
      ...tree.roots[0]!.children.flatMap((c) => [c.id, ...c.children.map((g) => g.id)]),
    ]);
  });

  it("without an introduction gives a root page per section", () => {
    expect(titles(buildImportTree(withIntro.slice(1), "File", "split", 1, newId).roots)).toEqual([{ A: ["A1"] }, "B"]);
  });

  it("at H2 with only # Title and ### Deep keeps one page holding everything", () => {
    const blocks = [heading(1, "Title"), para("x"), heading(3, "Deep"), para("y")];
    const tree = buildImportTree(blocks, "File", "split", 2, newId);
    expect(titles(tree.roots)).toEqual(["Title"]);
    expect(tree.saves[0]!.blocks).toEqual(blocks);
  });

  it("titles a section with an empty heading Untitled, and reads plain-string headings", () => {
    const { sections } = splitAtHeading([heading(1, ""), { type: "heading", props: { level: 1 }, content: " From PDF " }], 1);
    expect(sections.map((section) => section.title)).toEqual(["Untitled", "From PDF"]);
  });

  it("ignores the text of web links in a heading title, and headings of level 4 never cut", () => {
    const linked: Block = {
      type: "heading",
      props: { level: 3 },
      content: [
        { type: "text", text: "Go ", styles: {} },
        { type: "link", href: "x", content: [{ type: "text", text: "there", styles: {} }] },
      ],
    };
    const { sections } = splitAtHeading([linked, heading(4, "deep")], 3);
    expect(sections).toEqual([{ title: "Go", blocks: [linked, heading(4, "deep")], children: [] }]);
  });

  it("in single mode titles the page by its first heading or the fallback, saving an empty title as Untitled", () => {
    expect(buildImportTree([heading(1, " Report "), para("x")], "File", "single", 1, newId).roots[0]!.title).toBe("Report");
    expect(buildImportTree([para("x"), heading(1, "Late")], "File", "single", 1, newId).roots[0]!.title).toBe("File");
    expect(buildImportTree([heading(1, "  ")], "", "single", 1, newId).saves[0]!.title).toBe("Untitled");
  });

  it("gives every page a fresh version-4 id by default", () => {
    const [root] = buildImportTree([para("x")], "File", "single", 1).roots;
    expect(root!.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe("file names", () => {
  it.each([
    ["a/b: c?", "a-b- c-"],
    ["...", "Untitled"],
    ["", "Untitled"],
    ["..hidden", "hidden"],
    ['x\\y*z"<>|', "x-y-z----"],
    ["  many \t  spaces ", "many spaces"],
    ["n".repeat(100), "n".repeat(80)],
  ])("%j → %j", (title, stem) => {
    expect(sanitizeFileName(title)).toBe(stem);
  });

  it("makes names unique ignoring case, keeping the case given", () => {
    const used = new Set<string>();
    expect(["Notes", "notes", "NOTES", "notes-1"].map((stem) => uniqueName(stem, used))).toEqual(["Notes", "notes-1", "NOTES-2", "notes-1-1"]);
  });
});

describe("exporting a subtree", () => {
  const pages: Record<string, Block[]> = {
    guide: [heading(1, "Guide"), heading(2, "Step"), para("do it")],
    intro: [heading(1, "Intro"), heading(2, "Why"), para("because")],
    setup: [para("setup")],
    notes1: [para("one")],
    notes2: [para("two")],
    index: [para("i")],
  };
  const load = async (id: string) => pages[id] ?? [];
  const guide: ExportNode = {
    id: "guide",
    title: "Guide",
    kind: "page",
    children: [
      { id: "intro", title: "Intro", kind: "page" },
      { id: "setup", title: "Setup", kind: "page" },
      { id: "index", title: "index", kind: "page" },
    ],
  };

  it("as a folder: index.md for a page with children, collision suffixes per folder, folders without files", async () => {
    const root: ExportNode = {
      id: "f",
      title: "Docs",
      kind: "folder",
      children: [guide, { id: "notes1", title: "Notes" }, { id: "notes2", title: "notes" }, { id: "empty", title: "Empty", kind: "folder" }],
    };
    const files = await exportFileList(root, load);
    expect(files.map((file) => file.rel_path)).toEqual([
      "Docs/Guide/index.md",
      "Docs/Guide/Intro.md",
      "Docs/Guide/Setup.md",
      "Docs/Guide/index-1.md",
      "Docs/Notes.md",
      "Docs/notes-1.md",
    ]);
    expect(files[0]!.content).toBe("# Guide\n\n## Step\n\ndo it\n");
  });

  it("as one file: subpages become headings, their own headings lowered by their depth", async () => {
    expect(await combinedMarkdown(guide, load)).toBe(
      "# Guide\n\n## Step\n\ndo it\n\n## Intro\n\n### Why\n\nbecause\n\n## Setup\n\nsetup\n\n## index\n\ni\n",
    );
  });

  it("as one file: a folder gives only its heading, a blank page nothing after its heading", async () => {
    const folder: ExportNode = { id: "f", title: "Box", kind: "folder", children: [{ id: "missing", title: "Blank" }] };
    expect(await combinedMarkdown(folder, load)).toBe("# Box\n\n## Blank\n");
  });

  it("re-imports a folder export's index page with its content", async () => {
    const [index] = await exportFileList(guide, load);
    expect((await markdownToBlocks(index!.content)).map((block) => block.type)).toEqual(["heading", "heading", "paragraph"]);
  });
});
