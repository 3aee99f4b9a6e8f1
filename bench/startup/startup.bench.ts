// Start-up and memory of the real app against a floor: a bare WebKitGTK window (bench/bare_window)
// showing a tiny page. The app reopens a 10,000-page and a 50,000-page workspace
// (bench/gen_workspace.py; the first 10,000 pages of the larger one are those of the smaller) on a
// page of 2,000 blocks; it counts as started once its tree and that page are on the screen. All are
// timed from outside by bench/first_paint, which polls the display, and their memory is the PSS
// of the program and every process it started, read a few seconds after the drawn frame. The runs
// take turns, in a rotating order, so all see the same load; medians and 95th percentiles are
// reported. Memory with 50,000 pages is set against the same with 10,000.
//
// Run through bench/run_startup.sh; FV_BENCH_RUNS sets the runs of each (default 7).

import { execFile as execFileCallback, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, it } from "vitest";

import { App } from "../../tests/e2e/harness/app";
import { Home, buildDir, repoRoot } from "../../tests/e2e/harness/processes";
import { floorRow } from "../floorRow";

const execFile = promisify(execFileCallback);
const RUNS = Number(process.env.FV_BENCH_RUNS ?? 7);
const SETTLE_MS = 3000;
// The window opens at 1150 × 760. The tree sits in the sidebar on the left and the page's text
// right of it, both below the top bar; each region is drawn once text shows in it.
const TREE = "24,200,200,240";
const PAGE = "400,300,600,300";
const WHOLE = "0,0,1150,760";

interface Sample {
  ms: number;
  pssKb: number;
}

function pageDocument(blocks: number) {
  return Array.from({ length: blocks }, (_, i) => ({
    id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    type: i === 0 ? "heading" : "paragraph",
    props: { textColor: "default", backgroundColor: "default", textAlignment: "left", ...(i === 0 ? { level: 1 } : {}) },
    content: [{ type: "text", text: i === 0 ? "Long page" : `Line ${i} of the long page, with some words to draw`, styles: {} }],
    children: [],
  }));
}

// Asynchronous, so the test runner's own messages are answered while a start runs.
async function measure(windowClass: string, areas: string[], command: string[], home: Home): Promise<Sample> {
  const run = execFile(join(buildDir, "first_paint"), [windowClass, String(SETTLE_MS), ...areas, "--", ...command], {
    env: home.env,
    encoding: "utf8",
  });
  // The memory of each process goes to the log: where it sits, when a goal is missed.
  run.child.stderr?.pipe(process.stderr);
  const { stdout: out } = await run;
  const match = /drawn_ms=([\d.]+) pss_kb=(\d+)/.exec(out);
  if (!match) throw new Error(`first_paint said: ${out}`);
  return { ms: Number(match[1]), pssKb: Number(match[2]) };
}

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low]! + (sorted[Math.ceil(at)]! - sorted[low]!) * (at - low);
};

const SIZES = [10_000, 50_000] as const;
type Size = (typeof SIZES)[number];
const appHomes = new Map<Size, Home>();
let floorHome: Home;

/**
 * Each workspace is made once per build folder and kept: generating its pages and indexing them
 * takes far longer than the runs themselves. A folder whose making was cut short is made anew.
 */
function benchWorkspace(size: Size): { dir: string; long: string } {
  const dir = join(buildDir, size === 10_000 ? "bench-startup-workspace" : `bench-startup-workspace-${size}`);
  const ready = join(dir, ".bench-ready");
  if (!existsSync(ready)) {
    rmSync(dir, { recursive: true, force: true });
    execFileSync("python3", [join(repoRoot, "bench/gen_workspace.py"), "pages", dir, String(size)]);
  }
  const manifest = JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8")) as { pages: { id: string }[] };
  const long = manifest.pages[0]!.id;
  writeFileSync(join(dir, "pages", `${long}.json`), JSON.stringify(pageDocument(2000)));
  return { dir, long };
}

/** The app learns the workspace and page to reopen the way a user leaves them: opened, then closed. */
async function prepare(size: Size): Promise<Home> {
  const { dir, long } = benchWorkspace(size);
  const home = new Home();
  const app = await App.launch({ home });
  await app.session.execute(
    `const [dir, id] = arguments;
     localStorage.setItem("fv2:workspace", dir);
     localStorage.setItem("fv2:ws:" + dir, JSON.stringify({ selectedId: id, collapsed: [] }));`,
    dir,
    long,
  );
  await app.reload();
  await app.waitForText(".editor-wrap", /Long page/, 300_000);
  // The first open indexes every page; the runs measure a start, not that one-off indexing.
  // Asked seldom: the check shares the host's one worker with the indexing it waits for.
  const indexed = async () => (await app.invoke("check_index", { path: dir, thorough: false })).stale.length === 0;
  const end = Date.now() + 3_600_000;
  while (!(await indexed()) && Date.now() < end) await new Promise((r) => setTimeout(r, 10_000));
  writeFileSync(join(dir, ".bench-ready"), "");
  await app.closeWindow();
  await app.quit({ keepHome: true });
  home.stopLeftovers();
  return home;
}

beforeAll(async () => {
  for (const size of SIZES) appHomes.set(size, await prepare(size));
  floorHome = new Home();
});

afterAll(() => {
  for (const home of appHomes.values()) home.remove();
  floorHome?.remove();
});

it("starts with 10,000 and 50,000 pages and a 2,000-block page, against a bare window", async () => {
  const app = (size: Size) => () => measure("folvane-docs", [TREE, PAGE], [join(buildDir, "folvane-docs")], appHomes.get(size)!);
  const floor = () => measure("bare-window", [WHOLE], [join(buildDir, "bare_window")], floorHome);
  const samples = new Map<string, Sample[]>([["10000", []], ["50000", []], ["floor", []]]);
  const starts: [string, () => Promise<Sample>][] = [["10000", app(10_000)], ["50000", app(50_000)], ["floor", floor]];
  // One untimed start of each: the first start of an engine profile creates its folders.
  for (const [, start] of starts) await start();
  for (let run = 0; run < RUNS; run++) {
    for (let k = 0; k < starts.length; k++) {
      const [name, start] = starts[(run + k) % starts.length]!;
      samples.get(name)!.push(await start());
    }
  }
  const line = (what: string, measured: Sample[], against: Sample[], againstName: string, pick: (s: Sample) => number, unit: string, goal: number, row: string) => {
    const [a50, a95, f50, f95] = [
      quantile(measured.map(pick), 0.5),
      quantile(measured.map(pick), 0.95),
      quantile(against.map(pick), 0.5),
      quantile(against.map(pick), 0.95),
    ];
    const ratio = a50 / f50;
    console.log(
      `RESULT ${what}: app median ${a50.toFixed(0)} ${unit}, p95 ${a95.toFixed(0)}; ${againstName} median ` +
        `${f50.toFixed(0)} ${unit}, p95 ${f95.toFixed(0)}; ratio ${ratio.toFixed(2)} (goal <= ${goal}) ` +
        `${ratio <= goal ? "met" : "MISSED"}`,
    );
    console.log(
      floorRow({
        what: row,
        product: `${a50.toFixed(0)} ${unit}`,
        floor: `${againstName} ${f50.toFixed(0)} ${unit}`,
        ratio,
        goal: `<= ${goal}x`,
        met: ratio <= goal,
      }),
    );
  };
  const [small, large, bare] = [samples.get("10000")!, samples.get("50000")!, samples.get("floor")!];
  const ms = (s: Sample) => s.ms;
  const mib = (s: Sample) => s.pssKb / 1024;
  line("start-up until drawn", small, bare, "bare window", ms, "ms", 2, "start with 10,000 pages until tree and page drawn");
  line("memory (PSS, all processes)", small, bare, "bare window", mib, "MiB", 1.5, "memory with 10,000 pages and a 2,000-block page");
  line("start-up until drawn, 50,000 pages", large, bare, "bare window", ms, "ms", 2, "start with 50,000 pages until tree and page drawn");
  line("memory (PSS, all processes), 50,000 pages", large, small, "the same with 10,000 pages", mib, "MiB", 1.3, "memory with 50,000 pages against 10,000");
  console.log(`uptime: ${execFileSync("uptime", { encoding: "utf8" }).trim()}`);
});
