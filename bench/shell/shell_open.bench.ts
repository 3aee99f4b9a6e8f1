// Opens a 10,000-page workspace in the real app until its tree is drawn, and
// switches between two pages until the second one's text shows. Each figure is
// a median, set against the bare host command underneath it measured in the
// same run (open_workspace, read_page through the same channel); a switch also
// against its floor: read_page plus drawing the same page's blocks from their
// frozen markup.
//
// Run through bench/run_shell.sh; FV_BENCH_RUNS sets the runs per figure (default 7).

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, it } from "vitest";

import { loadavg } from "node:os";
import { App, engine } from "../../tests/e2e/harness/app";
import { until } from "../../tests/e2e/harness/processes";
import { floorRow } from "../floorRow";
import { drawFrozen, keepColumn } from "../frozenMarkup";

const RUNS = Number(process.env.FV_BENCH_RUNS ?? 7);
const PAGES = 10_000;

interface Node {
  id: string;
  title: string;
  kind: string;
  children: Node[];
}

/** 100 top-level entries, every tenth a folder holding 99 pages with a few subpages: 10,000 nodes. */
function bigTree(): Node[] {
  const nodes: Node[] = [];
  let made = 0;
  const next = (kind: string): Node => ({ id: `n${made}`, title: `${kind} ${made++}`, kind, children: [] });
  const first = next("page");
  first.title = "First page";
  const second = next("page");
  second.title = "Second page";
  nodes.push(first, second);
  while (made < PAGES) {
    const folder = next("folder");
    nodes.push(folder);
    for (let i = 0; i < 99 && made < PAGES; i++) {
      const page = next("page");
      folder.children.push(page);
      if (i % 10 === 0) for (let j = 0; j < 5 && made < PAGES; j++) page.children.push(next("page"));
    }
  }
  return nodes;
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

function workspace(root: string, name: string, pages: Node[], files: Record<string, unknown> = {}): string {
  const dir = join(root, name);
  mkdirSync(join(dir, "pages"), { recursive: true });
  writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages }, null, 2));
  for (const [id, content] of Object.entries(files)) writeFileSync(join(dir, "pages", `${id}.json`), JSON.stringify(content));
  return dir;
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
};

let app: App;
let root: string;
let big: string;
let small: string;

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "fv-shell-bench-"));
  big = workspace(root, "big", bigTree(), { n0: document("First page", 200), n1: document("Second page", 200) });
  small = workspace(root, "small", [{ id: "s", title: "S", kind: "page", children: [] }]);
  app = await App.launch();
  for (const dir of [small, big]) {
    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', dir.split("/").pop()!);
  }
});

afterAll(async () => {
  await app?.quit();
  rmSync(root, { recursive: true, force: true });
});

type Done = { workspace: string } | { editorText: string };

/**
 * Runs a step in the page: clicks `selector`, then waits until the workspace's
 * tree or the page's text is in the document and laid out. Animation frames
 * come late and irregularly in a window nobody looks at (the virtual display),
 * so the end is taken from the document's own mutations, with a forced layout.
 */
function timed(selector: string, done: Done): Promise<number> {
  return app.session.executeAsync<number>(
    `const [selector, done, finish] = arguments;
     // The content policy allows no code built from text: the two checks are written out.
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

function bare(command: string, args: Record<string, unknown>): Promise<number> {
  return app.session.executeAsync<number>(
    `const [command, args, finish] = arguments;
     const inApp = window.__FV_CHANNEL__ === "ipc";
     const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
     const url = inApp ? "ipc://localhost/" + command : "/ipc/" + command;
     const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
     const start = performance.now();
     fetch(url, { method: "POST", headers, body: JSON.stringify(args) })
       .then((res) => res.json())
       .then(() => finish(performance.now() - start));`,
    command,
    args,
  );
}

async function switchTo(name: string): Promise<number> {
  await app.click('[data-testid="workspace-button"]');
  await app.element(`[data-testid="recent-workspace"][title$="/${name}"]`);
  return timed(`[data-testid="recent-workspace"][title$="/${name}"]`, { workspace: name });
}

function report(what: string, measured: number[], reference: number[], referenceName: string) {
  const m = median(measured);
  const r = median(reference);
  const load = loadavg()[0]!.toFixed(2);
  console.log(
    `RESULT ${what} (${engine}): median ${m.toFixed(1)} ms; ${referenceName} alone ${r.toFixed(1)} ms; ratio ${(m / r).toFixed(2)} (load ${load})`,
  );
}

it("opens a 10,000-page workspace until the tree is drawn", async () => {
  const opens: number[] = [];
  const references: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await switchTo("small");
    opens.push(await switchTo("big"));
    references.push(await bare("open_workspace", { path: big }));
  }
  report("open 10,000 pages", opens, references, "open_workspace");
});

it("switches between two pages until the text shows", async () => {
  const row = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;
  await app.click(row("n0"));
  await until("the first page", () =>
    app.session.execute<boolean>(
      `const wrap = document.querySelector('.editor-wrap [contenteditable="true"]');
       return !!wrap && wrap.innerText.trimStart().split("\\n")[0] === "First page";`,
    ),
  );
  const switches: number[] = [];
  const references: number[] = [];
  const floors: number[] = [];
  await keepColumn(app, "n0");
  await timed(row("n1"), { editorText: "Second page" });
  await keepColumn(app, "n1");
  await timed(row("n0"), { editorText: "First page" });
  for (let run = 0; run < RUNS; run++) {
    switches.push(await timed(row("n1"), { editorText: "Second page" }));
    switches.push(await timed(row("n0"), { editorText: "First page" }));
    references.push(await bare("read_page", { path: big, id: "n1" }));
    references.push(await bare("read_page", { path: big, id: "n0" }));
    floors.push(await drawFrozen(app, "n1", "layout", { path: big, id: "n1" }));
    floors.push(await drawFrozen(app, "n0", "layout", { path: big, id: "n0" }));
  }
  report("switch page", switches, references, "read_page");
  report("switch page", switches, floors, "read_page and its frozen markup drawn (floor, goal ratio <= 2)");
  const ratio = median(switches) / median(floors);
  console.log(
    floorRow({
      what: `switch between two 200-block pages (${engine})`,
      product: `${median(switches).toFixed(1)} ms`,
      floor: `read_page + frozen markup ${median(floors).toFixed(1)} ms`,
      ratio,
      goal: "<= 2x",
      met: ratio <= 2,
      reference: engine !== "webkit",
    }),
  );
});
