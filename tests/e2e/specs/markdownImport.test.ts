// Importing Markdown through the real host, and exporting it again: a folder as a
// folder of files, and a real document nobody here wrote as the same document.

import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { scratchWorkspaces } from "../harness/workspacePages";

const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));

// The renderer the fidelity benchmark judges real documents by (GFM, raw HTML passed
// through, white-space runs collapsed), from the interface's own modules.
const uiModules = fileURLToPath(new URL("../../../ui/node_modules/", import.meta.url));
const fromUi = (file: string) => import(pathToFileURL(join(uiModules, file)).href);
async function rendered(markdown: string): Promise<string> {
  const { micromark } = await fromUi("micromark/index.js");
  const { gfm, gfmHtml } = await fromUi("micromark-extension-gfm/index.js");
  const html: string = micromark(markdown, { allowDangerousHtml: true, extensions: [gfm()], htmlExtensions: [gfmHtml()] });
  return html.replace(/\s+/g, " ").trim();
}

const workspaces = scratchWorkspaces("md");
const workspace = (name = "notes") => workspaces.write([], {}, name);

describe(`Markdown folders (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("imports a folder with index.md as a page tree, writes every page, opens the first root, and exports it back", async () => {
    const dir = workspace();
    const source = join(workspaces.folder(), "docs");
    mkdirSync(join(source, "Guide"), { recursive: true });
    mkdirSync(join(source, "Loose"), { recursive: true });
    writeFileSync(join(source, "Guide", "index.md"), "# Guide\n\nWelcome H^2^O.\n");
    writeFileSync(join(source, "Guide", "Setup.md"), '## Setup\n\n{% hint style="warning" %}\nCareful\n{% endhint %}\n');
    writeFileSync(join(source, "Loose", "a.md"), "alpha\n");
    writeFileSync(join(source, "notes.txt"), "ignored\n");

    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', "notes");

    await app.answerDialog(source);
    await app.click('[data-testid="import-menu"]');
    await app.click(".fv-import-menu button:nth-child(2)");

    const pages = await until("the imported tree in the manifest", () => {
      const tree = manifest(dir).pages;
      return tree.length === 2 ? tree : undefined;
    });
    expect(pages.map((node: { title: string; kind: string }) => [node.title, node.kind])).toEqual([
      ["Guide", "page"],
      ["Loose", "folder"],
    ]);
    expect(pages[0].children.map((node: { title: string }) => node.title)).toEqual(["Setup"]);
    const pageFile = (id: string) => join(dir, "pages", `${id}.json`);
    const setupId = pages[0].children[0].id;
    await until("every page written", () => [pages[0].id, setupId, pages[1].children[0].id].every((id) => existsSync(pageFile(id))) || undefined);
    const setup = JSON.parse(readFileSync(pageFile(setupId), "utf8"));
    expect(setup.map((block: { type: string }) => block.type)).toEqual(["heading", "hint"]);
    expect(existsSync(pageFile(pages[1].id))).toBe(false);
    // The first root opens in the editor.
    await app.waitForText('[data-testid="page-column"]', /Welcome/);

    // Back out as a folder of files.
    const out = workspaces.folder();
    await app.session.execute(
      `localStorage.setItem("fv2:settings", JSON.stringify({ ...JSON.parse(localStorage.getItem("fv2:settings") ?? "{}"), mdExportLayout: "folder" }));`,
    );
    await app.answerDialog(out);
    const guideRow = await app.element(`[data-testid="tree-row"][data-id="${pages[0].id}"]`);
    await app.rightClick(guideRow);
    await app.click('[data-testid="menu-export-markdown"]');
    await until("the exported files", () => existsSync(join(out, "Guide", "Setup.md")) || undefined);
    expect(readFileSync(join(out, "Guide", "index.md"), "utf8")).toBe("# Guide\n\nWelcome H^2^O.\n");
    expect(readFileSync(join(out, "Guide", "Setup.md"), "utf8")).toBe('## Setup\n\n{% hint style="warning" %}\n\nCareful\n\n{% endhint %}\n');
  });

  it("imports a real README as a page and exports it back as the same document", async () => {
    // The README the reference renderer ships with: headings, lists, code, links and
    // emphasis as people really write them.
    const source = join(workspaces.folder(), "README.md");
    copyFileSync(join(uiModules, "commonmark", "README.md"), source);
    const original = readFileSync(source, "utf8");

    const dir = workspace("readme");
    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', "readme");
    await app.session.execute(
      `localStorage.setItem("fv2:settings", JSON.stringify({ ...JSON.parse(localStorage.getItem("fv2:settings") ?? "{}"), mdImportMapping: "single", mdExportLayout: "combined" }));`,
    );

    await app.answerDialog(source);
    await app.click('[data-testid="import-menu"]');
    await app.click(".fv-import-menu button:nth-child(1)");
    const [page] = await until("the imported page in the manifest", () => {
      const tree = manifest(dir).pages;
      return tree.length === 1 ? tree : undefined;
    });
    await until("the page written", () => existsSync(join(dir, "pages", `${page.id}.json`)) || undefined);

    const out = join(workspaces.folder(), "README.md");
    await app.answerDialog(out);
    await app.rightClick(await app.element(`[data-testid="tree-row"][data-id="${page.id}"]`));
    await app.click('[data-testid="menu-export-markdown"]');
    const exported = await until("the exported file", () => (existsSync(out) ? readFileSync(out, "utf8") : undefined));
    expect(await rendered(exported)).toBe(await rendered(original));
  });
});
