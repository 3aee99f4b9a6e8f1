// A documentation folder through the real host and back: front matter stays front
// matter, pictures travel as files beside the Markdown instead of inside it, and page
// links leave no stray character references behind.

import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { openPage, openWorkspace, page, paragraph, scratchWorkspaces, storedPage, treeRow, type TreeNode } from "../harness/workspacePages";

/** A real PNG of a colour gradient, big enough that it would swell a Markdown file. */
function gradientPng(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      // A little noise, so that the picture does not compress to nothing.
      rows.set([(x * 255) / width, (y * 255) / height, (x * y * 2654435761) >>> 24], at);
    }
  }
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Front matter as documentation sites write it, a comment and a list included.
const HANDBOOK = [
  "---",
  "title: Notes for Translators",
  "category: Contributing",
  "# kept out of the side bar",
  "tags:",
  "  - i18n",
  "---",
  "",
  "# Notes for Translators",
  "",
  "Start with the po folder.",
  "",
].join("\n");

const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8")).pages as TreeNode[];
const byTitle = (nodes: TreeNode[], title: string) => nodes.find((node) => node.title === title);
type Block = { type: string; props?: Record<string, unknown>; content?: unknown; children?: Block[] };
const imageUrls = (blocks: Block[]): unknown[] =>
  blocks.flatMap((block) => [...(block.type === "image" ? [block.props?.url] : []), ...imageUrls(block.children ?? [])]);

const workspaces = scratchWorkspaces("mdassets");

describe(`Markdown with front matter and pictures (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  const setSettings = (settings: Record<string, string>) =>
    app.session.execute(
      `localStorage.setItem("fv2:settings", JSON.stringify({ ...JSON.parse(localStorage.getItem("fv2:settings") ?? "{}"), ...arguments[0] }));`,
      settings,
    );

  const importFolder = async (dir: string, folder: string, roots: number) => {
    await app.answerDialog(folder);
    await app.click('[data-testid="import-menu"]');
    await app.click(".fv-import-menu button:nth-child(2)");
    return until("the imported tree", () => (manifest(dir).length === roots ? manifest(dir) : undefined));
  };

  const exportRow = async (id: string) => {
    await app.rightClick(await app.element(treeRow(id)));
    await app.click('[data-testid="menu-export-markdown"]');
  };

  it("keeps front matter and pictures through a folder import and export, and writes page links as plain text", async () => {
    const png = gradientPng(96, 72);
    const source = join(workspaces.folder(), "docs");
    mkdirSync(join(source, "Handbook", "assets"), { recursive: true });
    writeFileSync(join(source, "Handbook", "index.md"), HANDBOOK);
    writeFileSync(join(source, "Handbook", "Pictures.md"), "# Pictures\n\n![Sunset](assets/sunset%20one.png)\n");
    writeFileSync(join(source, "Handbook", "assets", "sunset one.png"), png);

    const link = (id: string, label: string) => ({ type: "pageLink", props: { pageId: id, label } });
    const dir = workspaces.write(
      [page("milestones", [], { title: "Milestones" }), page("risks", [], { title: "Risks" }), page("links", [], { title: "Links" })],
      {
        links: [
          {
            type: "paragraph",
            content: [
              paragraph("See also ").content[0],
              link("milestones", "Milestones"),
              { type: "text", text: " and ", styles: {} },
              link("risks", "Risks"),
              { type: "text", text: " ", styles: {} },
            ],
            children: [],
          },
        ],
      },
    );
    await openWorkspace(app, dir);
    await setSettings({ mdExportLayout: "folder" });

    const imported = await importFolder(dir, source, 4);
    const handbook = byTitle(imported, "Handbook")!;
    expect(handbook.children.map((node) => node.title)).toEqual(["Pictures"]);
    const pictures = handbook.children[0]!;
    const handbookBlocks = await until("the handbook written", () => storedPage<Block[]>(dir, handbook.id));
    expect(handbookBlocks[0]).toMatchObject({ type: "codeBlock", props: { language: "yaml" } });
    const picturesBlocks = await until("the pictures written", () => storedPage<Block[]>(dir, pictures.id));
    expect(imageUrls(picturesBlocks)).toEqual([`data:image/png;base64,${png.toString("base64")}`]);

    // What the user sees: the front matter as a YAML code block above the page's title, no heading made of it.
    await app.waitForText('[data-testid="page-column"]', /category: Contributing/);
    const headings: string[] = await app.session.execute(
      `return [...document.querySelectorAll('[data-content-type="heading"]')].map((el) => el.textContent);`,
    );
    expect(headings).toEqual(["Notes for Translators"]);
    const code: string = await app.session.execute(`return document.querySelector('[data-content-type="codeBlock"]')?.textContent ?? "";`);
    expect(code).toContain("title: Notes for Translators");

    // Out as a folder: the front matter byte for byte, the picture once in assets/ at the root.
    const out = workspaces.folder();
    await app.answerDialog(out);
    await exportRow(handbook.id);
    await until("the exported pictures", () => existsSync(join(out, "Handbook", "Pictures.md")) || undefined);
    expect(readFileSync(join(out, "Handbook", "index.md"), "utf8")).toBe(HANDBOOK);
    const [asset, ...others] = readdirSync(join(out, "assets"));
    expect(others).toEqual([]);
    expect(asset).toMatch(/^[0-9a-f]{16}\.png$/);
    expect(readFileSync(join(out, "assets", asset!)).equals(png)).toBe(true);
    expect(readFileSync(join(out, "Handbook", "Pictures.md"), "utf8")).toBe(`# Pictures\n\n![Sunset](../assets/${asset})\n`);

    // Back in: the picture is embedded again, and the assets folder is no node of the tree.
    const again = await importFolder(dir, out, 5);
    const reimported = again.slice(4);
    expect(reimported.map((node) => node.title)).toEqual(["Handbook"]);
    const picturesAgain = await until("the pictures written again", () => storedPage<Block[]>(dir, reimported[0]!.children[0]!.id));
    expect(imageUrls(picturesAgain)).toEqual([`data:image/png;base64,${png.toString("base64")}`]);

    // A page with page links: their labels and plain spaces, never "&#x20;".
    const linksFile = join(workspaces.folder(), "Links.md");
    await app.answerDialog(linksFile);
    await exportRow("links");
    const written = await until("the links page", () => (existsSync(linksFile) ? readFileSync(linksFile, "utf8") : undefined));
    expect(written).toBe("See also Milestones and Risks\n");
  });

  it("asks a one-file export with pictures where they go, and writes them beside the file when asked to", async () => {
    const png = gradientPng(40, 30);
    const source = join(workspaces.folder(), "single");
    mkdirSync(source, { recursive: true });
    writeFileSync(join(source, "Photo.md"), "![Dot](dot.png)\n");
    writeFileSync(join(source, "dot.png"), png);
    const dir = workspaces.write([]);
    await openWorkspace(app, dir);
    const [photo] = await importFolder(dir, source, 1);
    await until("the photo page written", () => storedPage(dir, photo!.id));

    const target = join(workspaces.folder(), "Photo.md");
    await app.answerDialog(target);
    await exportRow(photo!.id);
    await app.click('[data-testid="md-option-image-files"]');
    const written = await until("the photo page", () => (existsSync(target) ? readFileSync(target, "utf8") : undefined));
    const name = /^!\[Dot\]\(assets\/([0-9a-f]{16}\.png)\)\n$/.exec(written)?.[1];
    expect(name, written).toBeDefined();
    expect(readFileSync(join(target, "..", "assets", name!)).equals(png)).toBe(true);

    const embedded = join(workspaces.folder(), "Embedded.md");
    await app.answerDialog(embedded);
    await exportRow(photo!.id);
    await app.click('[data-testid="md-option-image-embed"]');
    const inside = await until("the embedded page", () => (existsSync(embedded) ? readFileSync(embedded, "utf8") : undefined));
    expect(inside).toBe(`![Dot](data:image/png;base64,${png.toString("base64")})\n`);
    expect(existsSync(join(embedded, "..", "assets"))).toBe(false);

    // Copied as Markdown, the picture is named rather than carried along as data.
    await openPage(app, photo!.id);
    await app.session.execute(
      `window.__copied = null; navigator.clipboard.writeText = (text) => { window.__copied = text; return Promise.resolve(); };`,
    );
    await app.rightClick(await app.element('[data-testid="page-column"] [data-content-type="image"]'));
    await app.click('[data-testid="ctx-copy-markdown"]');
    const copied = await until("the copied Markdown", () => app.session.execute<string | null>("return window.__copied"));
    expect(copied).toBe("\\[Image: Dot]\n");
  });
});
