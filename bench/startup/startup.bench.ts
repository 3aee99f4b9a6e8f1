// Start-up and memory of the real app against a floor: a bare WebKitGTK window (bench/bare_window)
// showing a tiny page. The app reopens a 10,000-page workspace (bench/gen_workspace.py) on a page
// of 2,000 blocks; it counts as started once its tree and that page are on the screen. Both are
// timed from outside by bench/first_paint, which polls the display, and their memory is the PSS
// of the program and every process it started, read a few seconds after the drawn frame. The runs
// alternate between the two so both see the same load; medians and 95th percentiles are reported.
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

let appHome: Home;
let floorHome: Home;

/**
 * The workspace is made once per build folder and kept: generating 10,000 pages and indexing
 * them takes far longer than the runs themselves. A folder whose making was cut short is made anew.
 */
function benchWorkspace(): { dir: string; long: string } {
  const dir = join(buildDir, "bench-startup-workspace");
  const ready = join(dir, ".bench-ready");
  if (!existsSync(ready)) {
    rmSync(dir, { recursive: true, force: true });
    execFileSync("python3", [join(repoRoot, "bench/gen_workspace.py"), "pages", dir, "10000"]);
  }
  const manifest = JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8")) as { pages: { id: string }[] };
  const long = manifest.pages[0]!.id;
  writeFileSync(join(dir, "pages", `${long}.json`), JSON.stringify(pageDocument(2000)));
  writeFileSync(ready, "");
  return { dir, long };
}

beforeAll(async () => {
  const { dir, long } = benchWorkspace();

  // The app learns the workspace and page to reopen the way a user leaves them: opened, then closed.
  appHome = new Home();
  floorHome = new Home();
  const app = await App.launch({ home: appHome });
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
  const end = Date.now() + 1_800_000;
  while (!(await indexed()) && Date.now() < end) await new Promise((r) => setTimeout(r, 10_000));
  await app.closeWindow();
  await app.quit({ keepHome: true });
  appHome.stopLeftovers();
});

afterAll(() => {
  appHome?.remove();
  floorHome?.remove();
});

it("starts with a 10,000-page workspace and a 2,000-block page, against a bare window", async () => {
  const app = () => measure("folvane-docs", [TREE, PAGE], [join(buildDir, "folvane-docs")], appHome);
  const floor = () => measure("bare-window", [WHOLE], [join(buildDir, "bare_window")], floorHome);
  // One untimed start of each: the first start of an engine profile creates its folders.
  await app();
  await floor();
  const apps: Sample[] = [];
  const floors: Sample[] = [];
  for (let run = 0; run < RUNS; run++) {
    if (run % 2 === 0) {
      apps.push(await app());
      floors.push(await floor());
    } else {
      floors.push(await floor());
      apps.push(await app());
    }
  }
  const line = (what: string, pick: (s: Sample) => number, unit: string, goal: number, row: string) => {
    const [a50, a95, f50, f95] = [
      quantile(apps.map(pick), 0.5),
      quantile(apps.map(pick), 0.95),
      quantile(floors.map(pick), 0.5),
      quantile(floors.map(pick), 0.95),
    ];
    const ratio = a50 / f50;
    console.log(
      `RESULT ${what}: app median ${a50.toFixed(0)} ${unit}, p95 ${a95.toFixed(0)}; bare window median ` +
        `${f50.toFixed(0)} ${unit}, p95 ${f95.toFixed(0)}; ratio ${ratio.toFixed(2)} (goal <= ${goal}) ` +
        `${ratio <= goal ? "met" : "MISSED"}`,
    );
    console.log(
      floorRow({
        what: row,
        product: `${a50.toFixed(0)} ${unit}`,
        floor: `bare window ${f50.toFixed(0)} ${unit}`,
        ratio,
        goal: `<= ${goal}x`,
        met: ratio <= goal,
      }),
    );
  };
  line("start-up until drawn", (s) => s.ms, "ms", 2, "start with 10,000 pages until tree and page drawn");
  line("memory (PSS, all processes)", (s) => s.pssKb / 1024, "MiB", 1.5, "memory with 10,000 pages and a 2,000-block page");
  console.log(`uptime: ${execFileSync("uptime", { encoding: "utf8" }).trim()}`);
});
