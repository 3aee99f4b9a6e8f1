// Time to the first drawn diagram after the interface starts, the renderer's load
// included, in the engine named by FV_E2E_ENGINE (the real app under WebKit, or
// Chromium against the host server). Each round reloads the interface, so the
// renderer is fetched, evaluated and initialised afresh; then the same page is
// opened again with the renderer in memory, for reference.
//
//   cd tests/e2e && FV_E2E_ENGINE=webkit npx vite-node ../../bench/diagram_render.ts

import { App, engine } from "../tests/e2e/harness/app";

const ROUNDS = 5;
const SOURCE = "flowchart LR\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** From the click that opens the page to the first frame painted with its diagram drawn. */
async function openDiagramPage(app: App, page: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const [page, done] = arguments;
     const t0 = performance.now();
     document.querySelector('[data-testid="open-' + page + '"]').click();
     const check = () => {
       if (document.querySelector('[data-visual="diagram"] .fv-visual-svg svg')) {
         requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => done(performance.now() - t0); ch.port2.postMessage(0); });
       } else requestAnimationFrame(check);
     };
     check();`,
    page,
  );
}

async function main() {
  const app = await App.launch();
  try {
    const first: number[] = [];
    const again: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await app.session.execute(
        `localStorage.clear();
         localStorage.setItem("fv2:editor-test:page-one", JSON.stringify([{ id: "p", type: "paragraph", content: "no diagram here" }]));
         localStorage.setItem("fv2:editor-test:page-two", JSON.stringify([{ id: "d", type: "diagram", props: { source: arguments[0] } }]));
         location.hash = "#/editor-test?page=page-one";`,
        SOURCE,
      );
      await app.reload();
      await app.element(".bn-editor");
      first.push(await openDiagramPage(app, "page-two"));
      await app.click('[data-testid="open-page-one"]');
      await app.element('[data-id="p"]');
      again.push(await openDiagramPage(app, "page-two"));
    }
    const f = (n: number) => n.toFixed(0);
    console.log(`engine: ${engine}`);
    console.log(`first diagram after start, renderer load included: median ${f(median(first))} ms (runs: ${first.map(f).join(", ")})`);
    console.log(`  reference, the same page again with the renderer loaded: median ${f(median(again))} ms`);
  } finally {
    await app.quit();
  }
}

await main();
