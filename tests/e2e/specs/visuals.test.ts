// Diagrams and charts in a workspace as a whole: they travel in a .zip archive and come
// back drawn, and a long page draws its visuals only as the reader comes near them.

import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { page, paragraph, scratchWorkspaces } from "../harness/workspacePages";

type Block = { id: string; type: string; props?: Record<string, string>; content?: unknown; children: Block[] };
const diagram = (id: string, source: string): Block => ({ id, type: "diagram", props: { source }, children: [] });
const chart = (id: string, spec: object): Block => ({ id, type: "chart", props: { spec: JSON.stringify(spec) }, children: [] });

const SOURCE = "flowchart TD\n  Draft --> Review\n  Review -->|ok| Published";
const SPEC = { type: "line", data: { columns: ["Month", "Visits", "Sign-ups"], rows: [["Jan", 12, 3], ["Feb", 19, 5], ["Mar", 7, 9]] } };

const workspaces = scratchWorkspaces("visuals");
/** A workspace named `name` holding a page "v" with these blocks, and any further pages given. */
function workspace(blocks: Block[], name?: string, more: Record<string, Block[]> = {}): string {
  const files = { v: blocks, ...more };
  return workspaces.write(Object.keys(files).map((id) => page(id)), files, name);
}

const storedBlocks = (dir: string): Block[] => JSON.parse(readFileSync(join(dir, "pages", "v.json"), "utf8"));

let app: App;

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

async function openPage(dir: string) {
  await app.answerDialog(dir);
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-open-workspace"]');
  await until("the workspace open", async () => (await openWorkspacePath()) === dir);
  await app.click('[data-testid="tree-row"][data-id="v"]');
  await app.element(".bn-editor");
}

/**
 * The workspace the shell has switched to: the newest of the recent workspaces, recorded as the
 * new tree replaces the old. (The remembered last workspace is written before the folder is even
 * read, and the workspace's name can't tell two folders of the same name apart.)
 */
const openWorkspacePath = () =>
  app.session.execute<string | undefined>(`return JSON.parse(localStorage.getItem("fv2:workspaces") ?? "[]")[0]?.path`);

/** Whether the block with this id shows a drawn picture (the diagram's SVG, or the chart's). */
const drawn = (id: string) =>
  app.session.execute<boolean>(
    `return !!document.querySelector('.editor-wrap [data-id="' + arguments[0] + '"] :is(.fv-visual-svg svg, .fv-chart-host svg)')`,
    id,
  );

describe(`visual blocks in a workspace (${engine})`, () => {
  it("keeps a diagram and a chart through a .zip export and import, drawn from the same source and spec", async () => {
    const blocks = [paragraph("Release flow", "a"), diagram("d", SOURCE), paragraph("Traffic", "b"), chart("c", SPEC)];
    const dir = workspace(blocks, "Pictures");
    await openPage(dir);
    await until("both visuals drawn", async () => (await drawn("d")) && (await drawn("c")));

    const out = workspaces.folder();
    const zip = join(out, "Pictures.zip");
    await app.answerDialog(zip);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-export-workspace"]');
    await app.click('[data-testid="export-workspace-confirm"]');
    await until("the archive", () => existsSync(zip) && statSync(zip).size > 0);

    const into = join(out, "restored");
    mkdirSync(into);
    await app.answerDialog(zip);
    await app.answerDialog(into);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-import-workspace"]');
    const opened = await until("the imported folder to be the open one", async () => {
      const path = await openWorkspacePath();
      return path?.startsWith(into) ? path : undefined;
    });
    // The visuals' page is opened from the new tree, once that has replaced the old one.
    await until("the imported page open", async () => {
      await app.click('[data-testid="tree-row"][data-id="v"]');
      return app.session.execute<boolean>(`return !!document.querySelector('.editor-wrap [data-id="d"]')`);
    });
    await until("the imported page's visuals drawn", async () => (await drawn("d")) && (await drawn("c")));

    const imported = storedBlocks(opened);
    expect(imported.find((block) => block.id === "d")?.props?.source).toBe(SOURCE);
    expect(JSON.parse(imported.find((block) => block.id === "c")?.props?.spec ?? "null")).toEqual(SPEC);
    // What is drawn is what was stored: the blocks in the page carry the same source and spec.
    const shown = await app.session.execute<[string | null, string | null]>(
      `const of = (id) => document.querySelector('.editor-wrap [data-id="' + id + '"] [data-content-type]');
       return [of("d")?.getAttribute("data-source") ?? null, of("c")?.getAttribute("data-spec") ?? null];`,
    );
    expect(shown[0]).toBe(SOURCE);
    expect(JSON.parse(shown[1] ?? "null")).toEqual(SPEC);
    // The diagram's labels are in its picture, not only in its source.
    const labels = await app.session.execute<string>(
      `return document.querySelector('.editor-wrap [data-id="d"] .fv-visual-svg svg')?.textContent ?? ""`,
    );
    for (const label of ["Draft", "Review", "Published"]) expect(labels).toContain(label);
  });

  it("leaves a chart far down a long page undrawn until the page is scrolled near it, then draws it", async () => {
    const blocks: Block[] = [chart("top", SPEC)];
    for (let i = 0; i < 160; i++) blocks.push(paragraph(`paragraph ${i} of a long page that pushes the last chart far down`, `p${i}`));
    blocks.push(chart("far", SPEC));
    await openPage(workspace(blocks));

    // The chart at the top draws; by then the far one would have too, were it drawn regardless of where it is.
    await until("the first chart drawn", () => drawn("top"));
    await until("the first chart's module settled", () =>
      app.session.execute<boolean>(`return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(true), 0)))`),
    );
    const far = await app.session.execute<{ below: number; box: boolean; svg: boolean }>(
      `const block = document.querySelector('.editor-wrap [data-id="far"]');
       return { below: block.getBoundingClientRect().top - innerHeight, box: !!block.querySelector('.fv-chart-host'), svg: !!block.querySelector('svg') };`,
    );
    expect(far.below).toBeGreaterThan(2000);
    // In its place meanwhile: the box of its size, with nothing drawn in it.
    expect(far).toMatchObject({ box: true, svg: false });

    await app.session.execute(`document.querySelector('.editor-wrap [data-id="far"]').scrollIntoView({ block: "center" })`);
    await until("the far chart drawn once near", () => drawn("far"));
  });
});

// A freshly started interface of its own: nothing loaded on first use is in memory yet.
describe(`loading the visuals' code (${engine})`, () => {
  let fresh: App;
  let shared: App;
  beforeAll(async () => {
    shared = app;
    fresh = app = await App.launch();
  });
  afterAll(async () => {
    await fresh?.quit();
    app = shared;
  });

  it("opens a page without visuals loading neither the diagram renderer nor the charting component", async (context) => {
    const dir = workspace([paragraph("Only text here", "a")], undefined, { w: [diagram("d", SOURCE), chart("c", SPEC)] });
    // Room for every load to be recorded.
    await app.session.execute(`performance.setResourceTimingBufferSize(100000)`);
    await openPage(dir);
    await app.waitForText('.editor-wrap [data-id="a"]', "Only text here");
    const scripts = () =>
      app.session.execute<string[]>(
        `return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.getEntriesByType("resource")
           .map((entry) => entry.name.split("/").pop()).filter((name) => name.endsWith(".js"))), 0)))`,
      );
    const visualCode = async () => (await scripts()).filter((name) => /^(mermaid|chartModule)\b/.test(name));
    expect(await visualCode()).toEqual([]);

    // A page with both loads both: the check above sees what it looks for.
    await app.click('[data-testid="tree-row"][data-id="w"]');
    await until("both visuals drawn", async () => (await drawn("d")) && (await drawn("c")));
    // The desktop app's own scheme leaves no resource timings in its engine: nothing was seen there.
    if ((await scripts()).length === 0) context.skip("no resource timings for the interface's scripts in this engine");
    const loaded = await visualCode();
    expect(loaded.some((name) => name.startsWith("chartModule-")) && loaded.some((name) => name.startsWith("mermaid")), loaded.join()).toBe(true);
  });

});
