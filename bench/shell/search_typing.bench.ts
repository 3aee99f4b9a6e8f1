// From the last keystroke in the search box until the hits are drawn, on a
// 10,000-page workspace whose pages are all indexed. The figure includes the
// box's 200 ms wait by design; it is set against the bare search_pages command
// through the same channel, measured in the same run.
//
// Runs with bench/run_shell.sh (alone: FV_BENCH_FILE=search_typing.bench.ts);
// FV_BENCH_RUNS sets the runs (default 21, for a p95 worth the name).

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, it } from "vitest";

import { App, engine } from "../../tests/e2e/harness/app";

const RUNS = Number(process.env.FV_BENCH_RUNS ?? 21);
const PAGES = 10_000;
const TOPICS = 100;

let app: App;
let root: string;
let dir: string;

const pageText = (i: number) => `notes on topic${i % TOPICS} with item${i} and a few common words to fill the line`;

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "fv-search-bench-"));
  dir = join(root, "searchbig");
  mkdirSync(join(dir, "pages"), { recursive: true });
  const pages = Array.from({ length: PAGES }, (_, i) => ({ id: `n${i}`, title: `Page ${i}`, kind: "page", children: [] }));
  writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages }));
  app = await App.launch();
  await app.answerDialog(dir);
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-open-workspace"]');
  await app.waitForText('[data-testid="workspace-name"]', "searchbig");
  // Indexed the way saves index them, one save_page per page, in batches from inside the page.
  for (let start = 0; start < PAGES; start += 500) {
    const batch = Array.from({ length: Math.min(500, PAGES - start) }, (_, k) => {
      const i = start + k;
      const text = pageText(i);
      const content = JSON.stringify([{ type: "paragraph", content: [{ type: "text", text, styles: {} }], children: [] }]);
      return { path: dir, id: `n${i}`, content, title: `Page ${i}`, text, links: [] };
    });
    await app.session.executeAsync(
      `const [batch, finish] = arguments;
       const inApp = window.__FV_CHANNEL__ === "ipc";
       const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
       const url = inApp ? "ipc://localhost/save_page" : "/ipc/save_page";
       const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
       (async () => {
         for (const args of batch) await fetch(url, { method: "POST", headers, body: JSON.stringify(args) });
         finish(true);
       })();`,
      batch,
    );
  }
}, 1_200_000);

afterAll(async () => {
  await app?.quit();
  rmSync(root, { recursive: true, force: true });
});

/**
 * Types the query into the box as React sees typing (value setter, input
 * event), the last character at the clock's start, and waits until the first
 * hit's highlighted word is the query's. The end is taken from the document's
 * own mutations, with a forced layout, as animation frames come irregularly in
 * a window nobody looks at.
 */
function typedSearch(query: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const [query, finish] = arguments;
     const field = document.querySelector('[data-testid="search-field"]');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     const type = (value) => {
       setValue.call(field, value);
       field.dispatchEvent(new Event("input", { bubbles: true }));
     };
     type("");
     const done = () => {
       const mark = document.querySelector('[data-testid="search-hit"] [data-testid="search-snippet"] mark');
       return !!mark && mark.textContent.toLowerCase() === query.toLowerCase();
     };
     let ended = false;
     let start = 0;
     const end = () => {
       if (ended || start === 0 || !done()) return;
       ended = true;
       observer.disconnect();
       void document.body.offsetHeight;
       finish(performance.now() - start);
     };
     const observer = new MutationObserver(end);
     observer.observe(document.body, { childList: true, subtree: true, characterData: true });
     for (let n = 1; n < query.length; n++) type(query.slice(0, n));
     start = performance.now();
     type(query);
     end();`,
    query,
  );
}

function bare(query: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const [path, query, finish] = arguments;
     const inApp = window.__FV_CHANNEL__ === "ipc";
     const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
     const url = inApp ? "ipc://localhost/search_pages" : "/ipc/search_pages";
     const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
     const start = performance.now();
     fetch(url, { method: "POST", headers, body: JSON.stringify({ path, query }) })
       .then((res) => res.json())
       .then(() => finish(performance.now() - start));`,
    dir,
    query,
  );
}

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]!;
};

it("draws the hits after the last keystroke", async () => {
  const typed: number[] = [];
  const references: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const query = `topic${(run * 37) % TOPICS}`;
    typed.push(await typedSearch(query));
    references.push(await bare(query));
  }
  const m = quantile(typed, 0.5);
  const r = quantile(references, 0.5);
  console.log(
    `RESULT search typing, 10,000 pages (${engine}): median ${m.toFixed(1)} ms, p95 ${quantile(typed, 0.95).toFixed(1)} ms; ` +
      `search_pages alone median ${r.toFixed(1)} ms, p95 ${quantile(references, 0.95).toFixed(1)} ms; ` +
      `ratio ${(m / r).toFixed(2)} (the 200 ms wait included)`,
  );
});
