import { describe, expect, it } from "vitest";
import type { Block } from "../document";
import { buildFolderImportTree, type MdEntry } from "../import/folderImport";
import { combinedMarkdown, exportFileList, type ExportNode } from "./exportTree";
import { dropEmbeddedMedia, ExportAssets, parseDataUrl } from "./exportAssets";
import { relativeTarget } from "./importAssets";
import { blocksToMarkdown } from "./blocksToMarkdown";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
// Any bytes do for a JPEG's content here: only the type and the Base64 matter.
const JPEG = "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAP//////////2Q==";
const SVG = "data:image/svg+xml,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E";

const image = (url: string, name = ""): Block => ({ type: "image", props: { url, name }, children: [] });
const heading = (text: string): Block => ({ type: "heading", props: { level: 1 }, content: [{ type: "text", text, styles: {} }], children: [] });

const pages: Record<string, Block[]> = {
  guide: [heading("Guide"), image(PNG, "dot.png")],
  intro: [heading("Intro"), image(PNG, "again"), image(JPEG, "photo.jpg"), image("https://example.org/logo.png", "logo")],
  deep: [image(SVG, "icon"), { type: "quote", content: [], children: [image(JPEG, "nested")] }],
};
const load = async (id: string) => pages[id] ?? [];
const tree: ExportNode = {
  id: "guide",
  title: "Guide",
  kind: "page",
  children: [
    { id: "intro", title: "Intro", kind: "page" },
    { id: "box", title: "Box", kind: "folder", children: [{ id: "deep", title: "Deep", kind: "page", children: [{ id: "intro", title: "Again" }] }] },
  ],
};

const linked = (markdown: string) => [...markdown.matchAll(/!\[[^\]]*\]\(([^)\s]+)/g)].map((match) => match[1]);

describe("embedded images in a folder export", () => {
  it("writes each image once under assets/ with its type's extension, linked relatively from every page", async () => {
    const files = await exportFileList(tree, load);
    const assets = files.filter((file) => file.rel_path.startsWith("assets/"));
    expect(assets.map((file) => file.rel_path.replace(/[0-9a-f]{16}/, "#"))).toEqual(["assets/#.png", "assets/#.jpg", "assets/#.svg"]);
    const [png, jpg, svg] = assets.map((file) => file.rel_path);
    expect(assets[0]).toEqual({ rel_path: png, content: PNG.slice(PNG.indexOf(",") + 1), encoding: "base64" });
    expect(assets[2]).toEqual({ rel_path: svg, content: '<svg xmlns="http://www.w3.org/2000/svg"/>' });
    const page = (path: string) => files.find((file) => file.rel_path === path)!.content;
    expect(linked(page("Guide/index.md"))).toEqual([`../${png}`]);
    expect(linked(page("Guide/Intro.md"))).toEqual([`../${png}`, `../${jpg}`, "https://example.org/logo.png"]);
    expect(linked(page("Guide/Box/Deep/index.md"))).toEqual([`../../../${svg}`, `../../../${jpg}`]);
    expect(linked(page("Guide/Box/Deep/Again.md"))).toEqual([`../../../${png}`, `../../../${jpg}`, "https://example.org/logo.png"]);
    for (const file of files) if (file.rel_path.endsWith(".md")) expect(file.content).not.toContain("data:");
  });

  it("comes back as the same embedded images when the folder is imported", async () => {
    const files = await exportFileList(tree, load);
    // The folder as the host reads it back: Markdown as text, the images as Base64.
    const read = (prefix: string): MdEntry[] => {
      const names = new Set(files.filter((f) => f.rel_path.startsWith(prefix)).map((f) => f.rel_path.slice(prefix.length).split("/")[0]!));
      return [...names].sort().map((name): MdEntry => {
        const file = files.find((f) => f.rel_path === prefix + name);
        if (!file) return { name, is_dir: true, kind: "md", content: "", children: read(`${prefix}${name}/`) };
        const isImage = !name.endsWith(".md");
        const content = isImage && !file.encoding ? btoa(file.content) : file.content;
        return { name, is_dir: false, kind: isImage ? "image" : "md", content, children: [] };
      });
    };
    const imported = await buildFolderImportTree(read(""));
    expect(imported.roots.map((root) => root.title)).toEqual(["Guide"]);
    const urls = (blocks: Block[]): unknown[] =>
      blocks.flatMap((block) => [...(block.type === "image" ? [block.props?.url] : []), ...urls(block.children ?? [])]);
    const saved = Object.fromEntries(imported.saves.map((save) => [save.title, urls(save.blocks)]));
    const svgBase64 = `data:image/svg+xml;base64,${btoa('<svg xmlns="http://www.w3.org/2000/svg"/>')}`;
    expect(saved).toEqual({
      Guide: [PNG],
      Intro: [PNG, JPEG, "https://example.org/logo.png"],
      Deep: [svgBase64, JPEG],
      Again: [PNG, JPEG, "https://example.org/logo.png"],
    });
  });

  it("keeps data URLs in a combined file unless asked for files, then links assets/ beside it", async () => {
    const embedded = await combinedMarkdown(tree, load);
    expect(linked(embedded)).toContain(PNG);
    const assets = new ExportAssets();
    const separate = await combinedMarkdown(tree, load, assets);
    expect(separate).not.toContain("data:");
    expect(linked(separate).filter((url) => !url!.startsWith("http"))).toEqual([0, 0, 1, 2, 1, 0, 1].map((index) => assets.files[index]!.rel_path));
  });

  it("names an image in copied Markdown instead of carrying its data", async () => {
    const blocks = dropEmbeddedMedia(
      [image(PNG, "dot.png"), image("https://example.org/a.png", "a"), image(JPEG)],
      (name) => `[Image${name ? `: ${name}` : ""}]`,
    );
    expect(await blocksToMarkdown(blocks)).toBe("\\[Image: dot.png]\n\n![a](https://example.org/a.png)\n\n\\[Image]\n");
  });
});

describe("reading data URLs and relative links", () => {
  it.each([
    ["data:image/png;base64,QUJD", { mime: "image/png", content: "QUJD", base64: true }],
    ["data:image/png;name=a.png;base64,QU%20JD", { mime: "image/png", content: "QUJD", base64: true }],
    ["data:,Hello%2C%20World", { mime: "text/plain", content: "Hello, World", base64: false }],
    ["data:image/png;base64,QU*D", null],
    ["https://example.org/a.png", null],
  ])("%s", (url, expected) => {
    expect(parseDataUrl(url)).toEqual(expected);
  });

  it.each([
    ["assets/a.png", "", "assets/a.png"],
    ["assets/a.png", "Guide", "Guide/assets/a.png"],
    ["../assets/a.png", "Guide/Sub", "Guide/assets/a.png"],
    ["./img/a%20b.png?v=2#top", "", "img/a b.png"],
    ["..\\assets\\a.png", "Guide", "assets/a.png"],
    ["../../a.png", "Guide", undefined],
    ["https://example.org/a.png", "", undefined],
    ["/etc/a.png", "", undefined],
    ["#top", "", undefined],
  ])("%s in %s", (url, folder, expected) => {
    expect(relativeTarget(url, folder)).toBe(expected);
  });

  it("leaves an image out of the import as a page, and one the host sent without content as its link", async () => {
    const entries: MdEntry[] = [
      { name: "a.md", is_dir: false, kind: "md", content: "![x](big.png)\n\n![y](../out.png)", children: [] },
      { name: "big.png", is_dir: false, kind: "image", content: "", children: [] },
    ];
    const imported = await buildFolderImportTree(entries);
    expect(imported.roots.map((root) => root.title)).toEqual(["a"]);
    expect(imported.saves[0]!.blocks.map((block) => block.props?.url)).toEqual(["big.png", "../out.png"]);
  });
});
