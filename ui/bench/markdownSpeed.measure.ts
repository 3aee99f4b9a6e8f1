// Markdown speed, each product path against a floor measured in the same run, the
// two interleaved (floor, product, floor, product, …) so that a change of machine
// load hits both alike. Every figure is the median and the 95th percentile
// (nearest rank) of FV_BENCH_RUNS runs (default 7; fewer, but at least three, when
// the product's runs pass FV_BENCH_BUDGET_S seconds, default 120) after a warm-up.
//   - import of 1 MB of Markdown (`markdownToBlocks`) against the reference
//     renderer's parse and render of the same text; goal: at most 3 times the floor;
//   - export of the 1,000-page subtree of the 10,000-page workspace made by
//     bench/gen_workspace.py as a folder of files: the conversion (`exportFileList`
//     with a page loader that parses each stored page text, as the real loader
//     does) against that loader alone; goal: at most 0.5 s. Then the host's write
//     of those files (`export_tree` through folvane-docs-server on loopback, when
//     FV_BUILD_DIR has it) against writing the same files from Node;
//   - "Copy page as Markdown" of a 2,000-block page (`blocksToMarkdown`) against
//     the JSON text of the same page, which every save writes; goal: at most 100 ms.
// The machine's load (uptime) is printed before and after.
import { HtmlRenderer, Parser } from "commonmark";
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, it } from "vitest";
import type { Block } from "../editor/document";
import { blocksToMarkdown } from "../editor/markdown/blocksToMarkdown";
import { exportFileList, type ExportFile, type ExportNode } from "../editor/markdown/exportTree";
import { markdownToBlocks } from "../editor/markdown/markdownToBlocks";
import { largeMarkdown, seededRandom, sentences } from "./generatedText";

const RUNS = Math.max(1, Number(process.env.FV_BENCH_RUNS ?? 7));
const GOAL_IMPORT_RATIO = 3;
const GOAL_EXPORT_SECONDS = 0.5;
const GOAL_COPY_MS = 100;

const load = () => execFileSync("uptime", { encoding: "utf8" }).trim();

interface Figures {
  median: number;
  p95: number;
}

function figures(times: number[]): Figures {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor((sorted.length - 1) / 2)]!, p95: sorted[Math.ceil(0.95 * sorted.length) - 1]! };
}

const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;
const line = (label: string, f: Figures) => `  ${label.padEnd(44)} median ${ms(f.median).padStart(10)}  p95 ${ms(f.p95).padStart(10)}`;

async function time(work: () => unknown): Promise<number> {
  const started = performance.now();
  await work();
  return performance.now() - started;
}

// The slow paths can take minutes a run on a loaded machine: past this many seconds
// of product time no further runs start once three are done.
const BUDGET_MS = 1000 * Math.max(1, Number(process.env.FV_BENCH_BUDGET_S ?? 120));

interface Interleaved {
  floor: Figures;
  product: Figures;
  runs: number;
}

/** Floor and product, one after the other, up to RUNS times, after a warm-up of each. */
async function interleaved(floor: () => unknown, product: () => unknown, warmUp = product): Promise<Interleaved> {
  await floor();
  await warmUp();
  const floorTimes: number[] = [];
  const productTimes: number[] = [];
  let spent = 0;
  for (let run = 0; run < RUNS && (run < 3 || spent < BUDGET_MS); run++) {
    floorTimes.push(await time(floor));
    productTimes.push(await time(product));
    spent += productTimes.at(-1)!;
  }
  return { floor: figures(floorTimes), product: figures(productTimes), runs: productTimes.length };
}

const verdict = (met: boolean) => (met ? "goal met" : "goal missed");

beforeAll(() => console.log(`load before: ${load()}\nruns: up to ${RUNS} of each, interleaved, after a warm-up`));
afterAll(() => console.log(`load after: ${load()}`));

it("import of 1 MB of Markdown", async () => {
  const markdown = largeMarkdown(1024 * 1024);
  const parser = new Parser();
  const renderer = new HtmlRenderer();
  const result = await interleaved(
    () => renderer.render(parser.parse(markdown)),
    () => markdownToBlocks(markdown),
    () => markdownToBlocks(largeMarkdown(64 * 1024)),
  );
  const ratio = result.product.median / result.floor.median;
  console.log(
    [
      `\nimport of ${(markdown.length / 1024).toFixed(0)} KiB of Markdown, ${result.runs} runs`,
      line("floor: reference parse and render", result.floor),
      line("markdownToBlocks", result.product),
      `  ratio of medians ${ratio.toFixed(2)} (goal at most ${GOAL_IMPORT_RATIO}, ${verdict(ratio <= GOAL_IMPORT_RATIO)})`,
    ].join("\n"),
  );
});

interface ManifestNode {
  id: string;
  title: string;
}

/** The generated workspace's pages as a tree: ten roots, each over 9 + 90 + 900 pages. */
function workspaceTree(pages: readonly ManifestNode[]): ExportNode[] {
  let next = 0;
  const node = (depth: number): ExportNode => {
    const page = pages[next++]!;
    const children = depth < 3 ? Array.from({ length: depth === 0 ? 9 : 10 }, () => node(depth + 1)) : [];
    return { id: page.id, title: page.title, kind: "page", children };
  };
  const roots: ExportNode[] = [];
  while (next + 1000 <= pages.length) roots.push(node(0));
  return roots;
}

function workspaceFolder(): string {
  const given = process.env.FV_MD_WORKSPACE;
  if (given) return given;
  const folder = join(tmpdir(), "fv-md-bench-workspace");
  if (!existsSync(join(folder, "manifest.json"))) {
    execFileSync("python3", [resolve("../bench/gen_workspace.py"), "pages", folder, "10000"], { stdio: "inherit" });
  }
  return folder;
}

/** The export's page loader, over page texts read beforehand: blank or broken text is an empty page. */
function loaderOver(stored: ReadonlyMap<string, string>) {
  return async (id: string): Promise<Block[]> => {
    const text = stored.get(id) ?? "";
    if (text.trim() === "") return [];
    try {
      return JSON.parse(text) as Block[];
    } catch {
      return [];
    }
  };
}

function writeFromNode(dir: string, files: readonly ExportFile[]) {
  rmSync(dir, { recursive: true, force: true });
  for (const file of files) {
    const path = join(dir, file.rel_path);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, file.content);
  }
}

interface Server {
  process: ChildProcess;
  port: number;
  token: string;
}

async function startServer(binary: string): Promise<Server> {
  const child = spawn(binary, ["--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise<URL>((done, failed) => {
    let text = "";
    child.stdout!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const first = /^(http\S+)/.exec(text);
      if (first) done(new URL(first[1]!));
    });
    child.on("exit", (code) => failed(new Error(`folvane-docs-server ended with ${String(code)}`)));
  });
  return { process: child, port: Number(address.port), token: address.searchParams.get("token") ?? "" };
}

function call(server: Server, command: string, args: unknown): Promise<void> {
  const body = JSON.stringify(args);
  return new Promise((done, failed) => {
    const sent = request(
      {
        host: "127.0.0.1",
        port: server.port,
        path: `/ipc/${command}`,
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Fv-Token": server.token, "Content-Length": Buffer.byteLength(body) },
      },
      (response) => {
        let text = "";
        response.on("data", (chunk: Buffer) => (text += chunk.toString()));
        response.on("end", () => (response.statusCode === 200 ? done() : failed(new Error(`${command}: ${text}`))));
      },
    );
    sent.on("error", failed);
    sent.end(body);
  });
}

it("export of the 1,000-page subtree of a 10,000-page workspace", async () => {
  const folder = workspaceFolder();
  const manifest = JSON.parse(readFileSync(join(folder, "manifest.json"), "utf8")) as { pages: ManifestNode[] };
  const roots = workspaceTree(manifest.pages);
  const subtree = roots[0]!;
  const ids: string[] = [];
  const walk = (node: ExportNode) => {
    ids.push(node.id);
    node.children?.forEach(walk);
  };
  walk(subtree);
  const stored = new Map(ids.map((id) => [id, readFileSync(join(folder, "pages", `${id}.json`), "utf8")]));
  const loadPage = loaderOver(stored);
  let files: ExportFile[] = [];
  const conversion = await interleaved(
    async () => {
      for (const id of ids) await loadPage(id);
    },
    async () => {
      files = await exportFileList(subtree, loadPage);
    },
    () => exportFileList(subtree.children![0]!, loadPage),
  );
  const seconds = conversion.product.median / 1000;
  const bytes = files.reduce((sum, file) => sum + file.content.length, 0);
  console.log(
    [
      `\nexport of a ${ids.length}-page subtree of a ${manifest.pages.length}-page workspace (${files.length} files, ${(bytes / 1048576).toFixed(1)} MiB of Markdown), ${conversion.runs} runs`,
      line("floor: the page loader alone", conversion.floor),
      line("exportFileList (conversion)", conversion.product),
      `  conversion median ${seconds.toFixed(2)} s (goal at most ${GOAL_EXPORT_SECONDS} s, ${verdict(seconds <= GOAL_EXPORT_SECONDS)})`,
    ].join("\n"),
  );

  const binary = join(resolve(process.env.FV_BUILD_DIR ?? "../build"), "folvane-docs-server");
  if (!existsSync(binary)) {
    console.log(`  host write not measured: no ${binary} (set FV_BUILD_DIR to a build with the server)`);
    return;
  }
  const scratch = mkdtempSync(join(tmpdir(), "fv-md-export-"));
  const server = await startServer(binary);
  try {
    const write = await interleaved(
      () => writeFromNode(join(scratch, "node"), files),
      async () => {
        rmSync(join(scratch, "host"), { recursive: true, force: true });
        await call(server, "export_tree", { dir: join(scratch, "host"), files });
      },
    );
    console.log(
      [
        `  host write, ${write.runs} runs`,
        line("floor: writing the files from Node", write.floor),
        line("export_tree through the host server", write.product),
      ].join("\n"),
    );
  } finally {
    server.process.kill();
    rmSync(scratch, { recursive: true, force: true });
  }
});

/** A long page as the editor writes it: mixed blocks, nested list items, styled runs, links and visuals. */
function longPage(count: number): Block[] {
  const random = seededRandom(13);
  const sentence = sentences(13);
  const runs = (): Block["content"] => {
    const items: unknown[] = [
      { type: "text", text: `${sentence(6)} `, styles: {} },
      { type: "text", text: sentence(2), styles: random() < 0.5 ? { bold: true } : { italic: true } },
      { type: "text", text: ` ${sentence(4)} `, styles: {} },
    ];
    if (random() < 0.3) items.push({ type: "link", href: "https://example.org/a", content: [{ type: "text", text: "a link", styles: {} }] });
    if (random() < 0.2) items.push({ type: "pageLink", props: { pageId: "p-1", label: "Another page" } });
    if (random() < 0.2) items.push({ type: "text", text: "code()", styles: { code: true } });
    return items as Block["content"];
  };
  const blocks: Block[] = [];
  for (let i = 0; blocks.length < count; i++) {
    const kind = i % 10;
    if (i % 200 === 199) blocks.push({ type: "diagram", props: { source: "flowchart LR\n  A --> B" }, children: [] });
    else if (i % 100 === 49) blocks.push({ type: "hint", props: { style: "warning" }, content: runs(), children: [] });
    else if (kind === 0) blocks.push({ type: "heading", props: { level: 1 + (i % 3) }, content: runs(), children: [] });
    else if (kind === 3 || kind === 4) {
      const child = { type: "bulletListItem", props: {}, content: runs(), children: [] };
      blocks.push({ type: "bulletListItem", props: {}, content: runs(), children: kind === 3 ? [child] : [] });
    } else if (kind === 5) blocks.push({ type: "numberedListItem", props: {}, content: runs(), children: [] });
    else if (kind === 6) blocks.push({ type: "checkListItem", props: { checked: i % 4 === 0 }, content: runs(), children: [] });
    else if (kind === 7 && i % 30 === 7) {
      blocks.push({
        type: "codeBlock",
        props: { language: "ts" },
        content: [{ type: "text", text: `const x${i} = ${i};\nconsole.log(x${i});`, styles: {} }],
        children: [],
      });
    } else if (kind === 8 && i % 20 === 8) blocks.push({ type: "quote", props: {}, content: runs(), children: [] });
    else blocks.push({ type: "paragraph", props: {}, content: runs(), children: [] });
  }
  return blocks;
}

it('"Copy page as Markdown" of a 2,000-block page', async () => {
  const page = longPage(2000);
  // The floor keeps a copy of its own: the editor component's writer fills in
  // missing defaults on the blocks it is given, which would grow the floor's page.
  const saved = structuredClone(page);
  const result = await interleaved(
    () => JSON.stringify(saved),
    () => blocksToMarkdown(page),
  );
  console.log(
    [
      `\ncopy as Markdown of a ${page.length}-block page (${(JSON.stringify(saved).length / 1024).toFixed(0)} KiB of JSON), ${result.runs} runs`,
      line("floor: JSON text of the page", result.floor),
      line("blocksToMarkdown", result.product),
      `  median ${ms(result.product.median)} (goal at most ${GOAL_COPY_MS} ms, ${verdict(result.product.median <= GOAL_COPY_MS)})`,
    ].join("\n"),
  );
});
