// The app on a 50,000-page workspace, every page indexed, each figure set against its floor
// measured in the same run, the two interleaved run by run:
//   - opening the workspace until its tree is drawn, against open_workspace alone;
//   - switching between two 200-block pages, against read_page plus the frozen markup drawn;
//   - the page-link menu opened by typing "@" (a figure by itself, the driver's round trip included);
//   - the quick switcher, last key to rows drawn, against one frame (p95);
//   - a search typed in the sidebar until the hits show, against the box's 200 ms wait plus
//     search_pages alone (search_pages alone is printed beside it);
//   - a rename, a move and a move to the bin of one page, until the tree shows it and the manifest
//     is on disk, against save_manifest of that same manifest alone.
//
// Run through bench/run_shell.sh (alone: FV_BENCH_FILE=large_workspace.bench.ts); FV_BENCH_RUNS
// sets the runs per figure (default 9; the switcher and the search take three times as many, for
// a p95 worth the name), FV_BENCH_PAGES the size of the workspace.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, it } from "vitest";

import { App, engine } from "../../tests/e2e/harness/app";
import { until } from "../../tests/e2e/harness/processes";
import { floorRow } from "../floorRow";
import { drawFrozen, keepColumn } from "../frozenMarkup";

const RUNS = Number(process.env.FV_BENCH_RUNS ?? 9);
const PAGES = Number(process.env.FV_BENCH_PAGES ?? 50_000);
const SIZE = PAGES.toLocaleString("en");
const TOPICS = 100;
const FRAME_MS = 1000 / 60;
const SEARCH_WAIT_MS = 200;
const CONTROL = "\uE009";
// Top-level pages that the rename, move and bin runs act on, drawn near the top of the tree.
const LOOSE = Math.max(40, 3 * RUNS + 4);

interface Node {
  id: string;
  title: string;
  kind: string;
  children: Node[];
}

/** A small fixed-seed generator, so every run builds the same workspace. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * Two pages to switch between, LOOSE loose pages, then folders of 99 pages each, every tenth of
 * them with five subpages, up to PAGES nodes. Titles are three made-up words, as people's are.
 */
function bigTree(): Node[] {
  const next = random(20270105);
  const syllables = ["ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "do", "an", "el", "or", "in", "us", "pre", "con"];
  const vocabulary = Array.from({ length: 3000 }, () =>
    Array.from({ length: 1 + Math.floor(next() * 4) }, () => syllables[Math.floor(next() * syllables.length)]).join(""),
  );
  const words = () => Array.from({ length: 3 }, () => vocabulary[Math.floor(next() * vocabulary.length)]).join(" ");
  let made = 0;
  const node = (kind: string, title = words()): Node => ({ id: `n${made++}`, title, kind, children: [] });
  const nodes: Node[] = [node("page", "First page"), node("page", "Second page")];
  for (let i = 0; i < LOOSE; i++) nodes.push({ ...node("page", `Loose ${i}`), id: `r${i}` });
  while (made < PAGES) {
    const folder = node("folder");
    nodes.push(folder);
    for (let i = 0; i < 99 && made < PAGES; i++) {
      const page = node("page");
      folder.children.push(page);
      if (i % 10 === 0) for (let j = 0; j < 5 && made < PAGES; j++) page.children.push(node("page"));
    }
  }
  return nodes;
}

function pagesOf(tree: Node[]): Node[] {
  const pages: Node[] = [];
  const walk = (list: Node[]) => {
    for (const node of list) {
      if (node.kind !== "folder") pages.push(node);
      walk(node.children);
    }
  };
  walk(tree);
  return pages;
}

function document(label: string, blocks: number) {
  return Array.from({ length: blocks }, (_, i) => ({
    id: `00000000-0000-4000-8000-${String(i).padStart(12, "0")}`,
    type: i === 0 ? "heading" : "paragraph",
    props: { textColor: "default", backgroundColor: "default", textAlignment: "left", ...(i === 0 ? { level: 1 } : {}) },
    content: [{ type: "text", text: i === 0 ? label : `${label} line ${i} with some words to read and index`, styles: {} }],
    children: [],
  }));
}

const pageText = (i: number) => `notes on topic${i % TOPICS} with item${i} and a few common words to fill the line`;

const quantile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))]!;
};
const median = (values: number[]) => quantile(values, 0.5);
const load = () => loadavg()[0]!.toFixed(2);

let app: App;
let root: string;
let big: string;
let small: string;
let tree: Node[];
let titles: string[];

// The channel as the page sees it: calls in flight, and the manifest each write carried. The
// host answers a manifest write once the file is in place, so its answer is "on disk".
const WATCH = `
  if (!window.__fvWatch) {
    const original = window.fetch.bind(window);
    const watch = { inflight: 0, manifestBody: null, waiters: [] };
    window.fetch = (url, init) => {
      const name = String(url).split("/").pop();
      if (name === "save_manifest_if_unchanged") watch.manifestBody = init && init.body;
      watch.inflight++;
      const answered = original(url, init);
      answered.then(() => {
        watch.inflight--;
        for (const waiter of watch.waiters.splice(0)) waiter(name);
      }, () => { watch.inflight--; });
      return answered;
    };
    window.__fvWatch = watch;
  }`;

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "fv-large-bench-"));
  tree = bigTree();
  titles = pagesOf(tree).map((page) => page.title);
  big = join(root, "large");
  small = join(root, "small");
  mkdirSync(join(big, "pages"), { recursive: true });
  mkdirSync(join(small, "pages"), { recursive: true });
  writeFileSync(join(big, "manifest.json"), JSON.stringify({ version: 1, pages: tree }, null, 2));
  writeFileSync(join(small, "manifest.json"), JSON.stringify({ version: 1, pages: [{ id: "s", title: "S", kind: "page", children: [] }] }));
  app = await App.launch();
  for (const dir of [small, big]) {
    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', dir.split("/").pop()!, 120_000);
  }
  // Every page saved the way the editor saves it, from inside the page, in batches.
  const pages = pagesOf(tree);
  const started = Date.now();
  for (let start = 0; start < pages.length; start += 1000) {
    const batch = pages.slice(start, start + 1000).map((page, k) => {
      const i = start + k;
      const blocks =
        page.id === "n0" || page.id === "n1"
          ? document(page.title, 200)
          : [{ type: "paragraph", content: [{ type: "text", text: pageText(i), styles: {} }], children: [] }];
      const text = blocks.map((block) => block.content[0]!.text).join("\n");
      return { path: big, id: page.id, content: JSON.stringify(blocks), title: page.title, text, links: [] };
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
  console.log(`indexed ${pages.length} pages in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  await app.session.execute(WATCH);
}, 3_600_000);

afterAll(async () => {
  await app?.quit();
  rmSync(root, { recursive: true, force: true });
});

/** A bare command through the channel the app uses, timed in the page; the body is built inside the clock. */
function bare(command: string, args: Record<string, unknown>, waitMs = 0): Promise<number> {
  return app.session.executeAsync<number>(
    `const [command, args, waitMs, finish] = arguments;
     const inApp = window.__FV_CHANNEL__ === "ipc";
     const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
     const url = inApp ? "ipc://localhost/" + command : "/ipc/" + command;
     const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
     const start = performance.now();
     const send = () => fetch(url, { method: "POST", headers, body: JSON.stringify(args) })
       .then((res) => res.json())
       .then(() => finish(performance.now() - start));
     if (waitMs > 0) setTimeout(send, waitMs); else send();`,
    command,
    args,
    waitMs,
  );
}

/** Waits until nothing the app sent is still unanswered, for a moment, so the next run starts quiet. */
async function quiet(): Promise<void> {
  await app.session.executeAsync(
    `const finish = arguments[0];
     let calm = 0;
     const look = () => {
       calm = window.__fvWatch.inflight === 0 ? calm + 1 : 0;
       if (calm >= 5) finish(true); else setTimeout(look, 40);
     };
     look();`,
  );
}

function row(floor: { what: string; product: number; floorName: string; floor: number; goal: number; unit?: string }) {
  const ratio = floor.product / floor.floor;
  console.log(
    floorRow({
      what: `${floor.what}, ${SIZE} pages (${engine})`,
      product: `${floor.product.toFixed(1)} ms`,
      floor: `${floor.floorName} ${floor.floor.toFixed(1)} ms`,
      ratio,
      goal: `<= ${floor.goal}x`,
      met: ratio <= floor.goal,
      reference: engine !== "webkit",
    }),
  );
}

/** Clicks `selector` and waits until the workspace's tree, or the page's first line, is drawn and laid out. */
function timedClick(selector: string, done: { workspace: string } | { editorText: string }): Promise<number> {
  return app.session.executeAsync<number>(
    `const [selector, done, finish] = arguments;
     const check = () => {
       if (done.workspace !== undefined)
         return document.querySelector('[data-testid="workspace-name"]')?.textContent === done.workspace
           && document.querySelectorAll('[data-testid="tree-row"]').length > 0;
       const wrap = document.querySelector('.editor-wrap [contenteditable="true"]');
       return !!wrap && wrap.innerText.trimStart().split("\\n")[0] === done.editorText;
     };
     let ended = false;
     const end = () => {
       if (ended || !check()) return;
       ended = true;
       observer.disconnect();
       void document.body.offsetHeight;
       finish(performance.now() - start);
     };
     const observer = new MutationObserver(end);
     observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
     const start = performance.now();
     document.querySelector(selector).click();
     end();`,
    selector,
    done,
  );
}

async function switchTo(dir: string): Promise<number> {
  const name = dir.split("/").pop()!;
  await app.click('[data-testid="workspace-button"]');
  await app.element(`[data-testid="recent-workspace"][title$="/${name}"]`);
  return timedClick(`[data-testid="recent-workspace"][title$="/${name}"]`, { workspace: name });
}

it(`opens a ${SIZE}-page workspace until the tree is drawn`, async () => {
  const opens: number[] = [];
  const floors: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await switchTo(small);
    opens.push(await switchTo(big));
    await quiet();
    floors.push(await bare("open_workspace", { path: big }));
  }
  console.log(`RESULT open ${SIZE} pages (${engine}): median ${median(opens).toFixed(1)} ms; open_workspace alone ${median(floors).toFixed(1)} ms (load ${load()})`);
  row({ what: "open the workspace until its tree is drawn", product: median(opens), floorName: "open_workspace", floor: median(floors), goal: 2 });
});

it("switches between two 200-block pages until the text shows", async () => {
  const rowOf = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;
  await app.click(rowOf("n0"));
  await until("the first page", () =>
    app.session.execute<boolean>(
      `const wrap = document.querySelector('.editor-wrap [contenteditable="true"]');
       return !!wrap && wrap.innerText.trimStart().split("\\n")[0] === "First page";`,
    ),
  );
  await keepColumn(app, "n0");
  await timedClick(rowOf("n1"), { editorText: "Second page" });
  await keepColumn(app, "n1");
  await timedClick(rowOf("n0"), { editorText: "First page" });
  const switches: number[] = [];
  const floors: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    switches.push(await timedClick(rowOf("n1"), { editorText: "Second page" }));
    floors.push(await drawFrozen(app, "n1", "layout", { path: big, id: "n1" }));
    switches.push(await timedClick(rowOf("n0"), { editorText: "First page" }));
    floors.push(await drawFrozen(app, "n0", "layout", { path: big, id: "n0" }));
  }
  await quiet();
  console.log(`RESULT switch page, ${SIZE} pages (${engine}): median ${median(switches).toFixed(1)} ms; floor ${median(floors).toFixed(1)} ms (load ${load()})`);
  row({ what: "switch between two 200-block pages", product: median(switches), floorName: "read_page + frozen markup", floor: median(floors), goal: 2 });
});

it("opens the page-link menu at the @", async () => {
  // Typed as keys, so the time includes the driver's round trip; the figure stands by itself.
  await app.click('[data-id="00000000-0000-4000-8000-000000000001"] .bn-inline-content');
  await app.typeKeys("\uE010");
  const times: number[] = [];
  let items = 0;
  for (let run = 0; run < RUNS; run++) {
    const start = Date.now();
    await app.typeKeys("@");
    await until("the page-link menu", () => app.session.execute<boolean>("return document.querySelectorAll('.bn-suggestion-menu-item').length > 0"), 120_000);
    times.push(Date.now() - start);
    items = await app.session.execute<number>("return document.querySelectorAll('.bn-suggestion-menu-item').length");
    await app.typeKeys("\uE00C", "\uE003");
  }
  console.log(`RESULT page-link menu at the @, ${SIZE} pages (${engine}): median ${median(times).toFixed(0)} ms with the driver's round trip, ${items} rows (load ${load()})`);
});

it("ranks and draws the quick switcher's rows within a frame of the last key", async () => {
  const keys = [CONTROL, "p"];
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
  await app.session.actions([{ type: "key", id: "kb", actions }]);
  await app.element('[data-testid="switcher-field"]');
  const queryFor = (run: number) => {
    const title = titles[(run * 997) % titles.length]!;
    if (run % 2 === 0) return title.slice(Math.floor(title.length / 3), Math.floor(title.length / 3) + 6);
    return [...title.replace(/ /g, "")].filter((_, index) => index % 2 === 0).slice(0, 6).join("");
  };
  const times: number[] = [];
  for (let run = 0; run < 3 * RUNS; run++) {
    times.push(
      await app.session.executeAsync<number>(
        `const [query, finish] = arguments;
         const field = document.querySelector('[data-testid="switcher-field"]');
         const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
         const type = (value) => { setValue.call(field, value); field.dispatchEvent(new Event("input", { bubbles: true })); };
         type("");
         for (let n = 1; n < query.length; n++) type(query.slice(0, n));
         void document.body.offsetHeight;
         const start = performance.now();
         type(query);
         const settle = () => { void document.body.offsetHeight; finish(performance.now() - start); };
         if (field.value === query && document.querySelector('[data-testid="switcher-list"]')) settle();
         else requestAnimationFrame(settle);`,
        queryFor(run),
      ),
    );
  }
  await app.typeKeys("\uE00C");
  const p95 = quantile(times, 0.95);
  console.log(`RESULT quick switcher, ${SIZE} pages (${engine}): median ${median(times).toFixed(1)} ms, p95 ${p95.toFixed(1)} ms (load ${load()})`);
  console.log(
    floorRow({
      what: `quick switcher, last key to rows drawn (p95), ${SIZE} pages (${engine})`,
      product: `p95 ${p95.toFixed(1)} ms`,
      floor: `one frame ${FRAME_MS.toFixed(1)} ms`,
      ratio: p95 / FRAME_MS,
      goal: "<= 1x",
      met: p95 <= FRAME_MS,
      reference: engine !== "webkit",
    }),
  );
});

it("draws the sidebar's search hits after the last key", async () => {
  const typed: number[] = [];
  const floors: number[] = [];
  const bareSearch: number[] = [];
  for (let run = 0; run < 3 * RUNS; run++) {
    const query = `topic${(run * 37) % TOPICS}`;
    typed.push(
      await app.session.executeAsync<number>(
        `const [query, finish] = arguments;
         const field = document.querySelector('[data-testid="search-field"]');
         const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
         const type = (value) => { setValue.call(field, value); field.dispatchEvent(new Event("input", { bubbles: true })); };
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
      ),
    );
    floors.push(await bare("search_pages", { path: big, query }, SEARCH_WAIT_MS));
    bareSearch.push(await bare("search_pages", { path: big, query }));
  }
  await app.session.execute(
    `const field = document.querySelector('[data-testid="search-field"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "");
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
  );
  console.log(
    `RESULT sidebar search, ${SIZE} pages (${engine}): median ${median(typed).toFixed(1)} ms, p95 ${quantile(typed, 0.95).toFixed(1)} ms; ` +
      `wait + search_pages ${median(floors).toFixed(1)} ms; search_pages alone median ${median(bareSearch).toFixed(1)} ms, ` +
      `p95 ${quantile(bareSearch, 0.95).toFixed(1)} ms (load ${load()})`,
  );
  row({ what: "search typed in the sidebar until hits show", product: median(typed), floorName: "200 ms wait + search_pages", floor: median(floors), goal: 2 });
});

type Edit = "rename" | "move" | "bin";

/**
 * Does one edit in the tree as a user would and times it until the tree shows it and the
 * manifest write is answered. The manifest written stays in the page for the floor.
 */
function timedEdit(edit: Edit, run: number): Promise<number> {
  return app.session.executeAsync<number>(
    `const [edit, run, finish] = arguments;
     const watch = window.__fvWatch;
     watch.manifestBody = null;
     const rowOf = (id) => document.querySelector('[data-testid="page-tree"] [data-testid="tree-row"][data-id="' + id + '"]');
     let start = 0;
     let check = () => false;
     let written = false;
     let ended = false;
     const end = () => {
       if (ended || start === 0 || !written || !check()) return;
       ended = true;
       observer.disconnect();
       void document.body.offsetHeight;
       watch.written = watch.manifestBody;
       finish(performance.now() - start);
     };
     const observer = new MutationObserver(end);
     const waiter = (name) => {
       if (name === "save_manifest_if_unchanged" && watch.manifestBody !== null) written = true;
       else watch.waiters.push(waiter);
       end();
     };
     watch.waiters.push(waiter);
     observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
     if (edit === "rename") {
       const id = "r" + run;
       const title = "Renamed " + run;
       rowOf(id).querySelector('[data-testid="row-rename"]').click();
       const field = rowOf(id).querySelector('[data-testid="rename-field"]');
       const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       setValue.call(field, title);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       check = () => rowOf(id)?.querySelector('[data-testid="tree-title"]')?.textContent === title;
       start = performance.now();
       field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
     } else if (edit === "move") {
       // A loose page from below the second page, dragged onto the top edge of that page's row: it
       // lands just before it. Those moved before pile up above the second page.
       const loose = [...document.querySelectorAll('[data-testid="page-tree"] [data-testid="tree-row"]')]
         .filter((row) => row.getAttribute("data-id").startsWith("r"));
       const moved = loose[${RUNS} + 1];
       const id = moved.getAttribute("data-id");
       const target = rowOf("n1");
       const data = new DataTransfer();
       const box = target.getBoundingClientRect();
       const at = { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.left + 20, clientY: box.top + 2 };
       moved.dispatchEvent(new DragEvent("dragstart", { bubbles: true, cancelable: true, dataTransfer: data }));
       target.dispatchEvent(new DragEvent("dragover", at));
       check = () => rowOf(id)?.nextElementSibling?.getAttribute("data-id") === "n1";
       start = performance.now();
       target.dispatchEvent(new DragEvent("drop", at));
       moved.dispatchEvent(new DragEvent("dragend", { bubbles: true, dataTransfer: data }));
     } else {
       const id = "r" + (${RUNS} + run);
       const button = rowOf(id).querySelector('[data-testid="row-delete"]');
       check = () => !rowOf(id);
       start = performance.now();
       button.click();
     }
     end();`,
    edit,
    run,
  );
}

/** save_manifest of the manifest the last edit wrote, alone, its arguments put into text inside the clock. */
function savedAgain(): Promise<number> {
  return app.session.executeAsync<number>(
    `const finish = arguments[0];
     const { path, manifest } = JSON.parse(window.__fvWatch.written);
     const inApp = window.__FV_CHANNEL__ === "ipc";
     const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
     const url = inApp ? "ipc://localhost/save_manifest" : "/ipc/save_manifest";
     const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
     const start = performance.now();
     fetch(url, { method: "POST", headers, body: JSON.stringify({ path, manifest }) })
       .then((res) => res.json())
       .then(() => finish(performance.now() - start));`,
  );
}

it("shows a rename, a move and a move to the bin in the tree and on disk", async () => {
  // The bin's notices and the rename's page rewrite are left to finish between runs.
  const edits: Edit[] = ["rename", "move", "bin"];
  const names = { rename: "rename a page", move: "move a page", bin: "move a page to the bin" };
  for (const edit of edits) {
    const times: number[] = [];
    const floors: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      await quiet();
      times.push(await timedEdit(edit, run));
      await quiet();
      floors.push(await savedAgain());
    }
    console.log(`RESULT ${names[edit]}, ${SIZE} pages (${engine}): median ${median(times).toFixed(1)} ms; save_manifest alone ${median(floors).toFixed(1)} ms (load ${load()})`);
    row({ what: `${names[edit]} until the tree shows it and the manifest is on disk`, product: median(times), floorName: "save_manifest", floor: median(floors), goal: 1.5 });
  }
});
