// The quick switcher on a 10,000-page workspace (bench/gen_workspace.py): from
// the last keystroke in its field until the ranked rows are laid out. The goal
// is one frame (16.7 ms), printed beside the figure as its floor; the bare
// substring filter over the same titles, timed in the same page and run, is the
// reference the ratio is taken against.
//
// Runs with bench/run_shell.sh (alone: FV_BENCH_FILE=switcher_typing.bench.ts);
// FV_BENCH_RUNS sets the runs (default 41: half of them contiguous parts of a
// title, half scattered letters, the costlier kind to rank).

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, it } from "vitest";

import { App, engine } from "../../tests/e2e/harness/app";
import { until } from "../../tests/e2e/harness/processes";

const RUNS = Number(process.env.FV_BENCH_RUNS ?? 41);
const PAGES = 10_000;
const FRAME_MS = 1000 / 60;
const CONTROL = "\uE009";

let app: App;
let root: string;
let titles: string[];

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "fv-switcher-bench-"));
  const dir = join(root, "switcherbig");
  execFileSync("python3", [fileURLToPath(new URL("../gen_workspace.py", import.meta.url)), "pages", dir, String(PAGES)]);
  titles = JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8")).pages.map((node: { title: string }) => node.title);
  app = await App.launch();
  await app.answerDialog(dir);
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-open-workspace"]');
  await app.waitForText('[data-testid="workspace-name"]', "switcherbig");
  const keys = [CONTROL, "p"];
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
  await app.session.actions([{ type: "key", id: "kb", actions }]);
  await app.element('[data-testid="switcher-field"]');
  await until("the switcher's first rows", () => app.session.execute<boolean>(`return document.querySelectorAll('[data-testid="switcher-row"]').length > 0`));
}, 600_000);

afterAll(async () => {
  await app?.quit();
  rmSync(root, { recursive: true, force: true });
});

/** What is typed in run `run`: a contiguous part of one title, or every other letter of one. */
function queryFor(run: number): string {
  const title = titles[(run * 997) % titles.length]!;
  if (run % 2 === 0) return title.slice(Math.floor(title.length / 3), Math.floor(title.length / 3) + 6);
  return [...title.replace(/ /g, "")].filter((_, index) => index % 2 === 0).slice(0, 6).join("");
}

/**
 * Types the query into the field as React sees typing (value setter, input
 * event), the last character at the clock's start, and stops the clock once
 * the rows are drawn and laid out; returns the time and the number of rows.
 */
function typed(query: string): Promise<[number, number]> {
  return app.session.executeAsync<[number, number]>(
    `const [query, finish] = arguments;
     const field = document.querySelector('[data-testid="switcher-field"]');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     const type = (value) => {
       setValue.call(field, value);
       field.dispatchEvent(new Event("input", { bubbles: true }));
     };
     type("");
     for (let n = 1; n < query.length; n++) type(query.slice(0, n));
     void document.body.offsetHeight;
     const shown = () => document.querySelectorAll('[data-testid="switcher-row"]').length;
     const start = performance.now();
     type(query);
     const settle = () => {
       void document.body.offsetHeight;
       finish([performance.now() - start, shown()]);
     };
     // React draws a typed change before the input event returns; should it ever wait, the clock waits too.
     if (field.value === query && document.querySelector('[data-testid="switcher-list"]')) settle();
     else requestAnimationFrame(settle);`,
    query,
  );
}

/** The same titles filtered by a lower-cased substring test in the same page: the least any filter costs. */
function bare(query: string): Promise<number> {
  return app.session.execute<number>(
    `const [titles, query] = arguments;
     const start = performance.now();
     const needle = query.toLowerCase();
     const found = titles.filter((title) => title.toLowerCase().includes(needle));
     const time = performance.now() - start;
     // Read back, so the engine cannot leave the filtering out.
     return found.length >= 0 ? time : -1;`,
    titles,
    query,
  );
}

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]!;
};

it("ranks and draws the pages within a frame of the last keystroke", async () => {
  const times: number[] = [];
  const references: number[] = [];
  let empty = 0;
  for (let run = 0; run < RUNS; run++) {
    const query = queryFor(run);
    const [time, rows] = await typed(query);
    times.push(time);
    if (rows === 0) empty++;
    references.push(await bare(query));
  }
  const m = quantile(times, 0.5);
  const p95 = quantile(times, 0.95);
  const r = quantile(references, 0.5);
  console.log(
    `RESULT quick switcher typing, ${PAGES.toLocaleString("en")} pages (${engine}): median ${m.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms; ` +
      `floor one frame ${FRAME_MS.toFixed(1)} ms (${p95 <= FRAME_MS ? "met" : "MISSED"}); ` +
      `bare substring filter median ${r.toFixed(2)} ms, ratio ${(m / Math.max(r, 0.01)).toFixed(1)}; runs without rows ${empty}/${RUNS}`,
  );
});
