// Time to the first drawn diagram after the interface starts, the renderer's load
// included, in the engine named by FV_E2E_ENGINE (the real app under WebKit, or
// Chromium against the host server). Each round reloads the interface, so the
// renderer is fetched, evaluated and initialised afresh; then the same page is
// opened again with the renderer in memory, for reference. Last, keys typed into
// the diagram's source while its preview renders: the time from each key to the
// end of the next frame, taken in the page, with each key landing just after the
// preview of the previous one has started; counted from the key's handler, and from
// the key's own time stamp, which includes any wait for the page to take the key.
//
//   cd tests/e2e && FV_E2E_ENGINE=webkit npx vite-node ../../bench/diagram_render.ts

import { App, engine } from "../tests/e2e/harness/app";
import { sleep, until } from "../tests/e2e/harness/processes";
import { openPage, openWorkspace, treeRow, writeWorkspace } from "../tests/e2e/harness/workspacePages";

const ROUNDS = 5;
const SOURCE = "flowchart LR\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]";

const KEYSTROKES = 30;
// The preview waits 300 ms after the last change; the next key arrives as it runs.
const KEY_GAP_MS = 340;

const quantile = (values: number[], q: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(q * values.length) - 1)];
const median = (values: number[]) => quantile(values, 0.5);

/** Per key: from its handler to the end of the next frame, and from the key's own time stamp (its wait included). */
async function typingWhileRendering(app: App): Promise<[number, number][]> {
  await app.session.execute(
    `document.querySelector('[data-visual="diagram"] .fv-visual-editbtn').click();
     window.__lat = [];
     document.addEventListener("keydown", (event) => {
       const t0 = performance.now();
       requestAnimationFrame(() => {
         const ch = new MessageChannel();
         ch.port1.onmessage = () => window.__lat.push([performance.now() - t0, performance.now() - event.timeStamp]);
         ch.port2.postMessage(0);
       });
     }, true);`,
  );
  await until("the source area focused", () =>
    app.session.execute<boolean>(`return document.activeElement?.classList.contains("fv-visual-source") ?? false`),
  );
  for (let i = 0; i < KEYSTROKES; i++) {
    const key = i % 2 ? "\uE003" : "x";
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
    await sleep(KEY_GAP_MS);
  }
  return until("all keystrokes measured", async () => {
    const lat = await app.session.execute<[number, number][]>("return window.__lat");
    return lat.length >= KEYSTROKES ? lat : undefined;
  });
}

/** From the click that opens the page to the first frame painted with its diagram drawn. */
async function openDiagramPage(app: App, page: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const [row, done] = arguments;
     const t0 = performance.now();
     document.querySelector(row).click();
     const check = () => {
       if (document.querySelector('[data-visual="diagram"] .fv-visual-svg svg')) {
         requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => done(performance.now() - t0); ch.port2.postMessage(0); });
       } else requestAnimationFrame(check);
     };
     check();`,
    treeRow(page),
  );
}

async function main() {
  const app = await App.launch();
  try {
    const first: number[] = [];
    const again: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      // A fresh window each round, so the renderer loads again; nothing remembered reopens on its own.
      await app.session.execute(`localStorage.clear()`);
      await app.reload();
      const docs = {
        "page-one": [{ id: "p", type: "paragraph", content: "no diagram here" }],
        "page-two": [{ id: "d", type: "diagram", props: { source: SOURCE } }],
      };
      await openWorkspace(app, writeWorkspace(app, docs));
      await openPage(app, "page-one");
      first.push(await openDiagramPage(app, "page-two"));
      await openPage(app, "page-one");
      await app.element('[data-id="p"]');
      again.push(await openDiagramPage(app, "page-two"));
    }
    const typing = await typingWhileRendering(app);
    const f = (n: number) => n.toFixed(0);
    console.log(`engine: ${engine}`);
    console.log(`first diagram after start, renderer load included: median ${f(median(first))} ms (runs: ${first.map(f).join(", ")})`);
    console.log(`  reference, the same page again with the renderer loaded: median ${f(median(again))} ms`);
    const figures = (values: number[]) =>
      `median ${median(values).toFixed(1)} ms, p95 ${quantile(values, 0.95).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;
    console.log(`key to frame in the source while the preview renders: ${figures(typing.map(([handled]) => handled))}`);
    // The time stamp is taken when the key reaches the page, so this includes any wait behind a render.
    console.log(`  the same from the key's time stamp, its wait included: ${figures(typing.map(([, stamped]) => stamped))}`);
  } finally {
    await app.quit();
  }
}

await main();
