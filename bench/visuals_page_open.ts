// Opening a long page full of visuals: 30 diagrams and 30 charts among 300 paragraphs,
// against the same page with every visual replaced by a paragraph (goal: at most 1.5
// times as long). Measured from the click that opens the page to the first frame
// painted with its blocks, and to the first frame with the visuals of the first screen
// drawn. The first round includes loading the renderer and the charting component.
//
//   cd tests/e2e && FV_E2E_ENGINE=webkit npx vite-node ../../bench/visuals_page_open.ts  (or bench/run_editor.sh)

import { App, engine } from "../tests/e2e/harness/app";
import { openPage, openWorkspace, treeRow, writeWorkspace } from "../tests/e2e/harness/workspacePages";

const ROUNDS = 5;
const PARAGRAPHS = 300;
const EVERY = 5;
const SOURCE = "flowchart LR\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]";
const SPEC = JSON.stringify({
  type: "bar",
  data: { columns: ["Label", "A", "B"], rows: [["Q1", 4, 2], ["Q2", 7, 4], ["Q3", 5, 6]] },
});

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

function page(withVisuals: boolean) {
  const blocks: object[] = [];
  let visuals = 0;
  for (let i = 0; i < PARAGRAPHS; i++) {
    blocks.push({ id: `p${i}`, type: "paragraph", content: `paragraph ${i}: the quick brown fox jumps over the lazy dog` });
    if (i % EVERY === EVERY - 1) {
      const id = `v${visuals}`;
      const diagram = visuals++ % 2 === 0;
      if (!withVisuals) blocks.push({ id, type: "paragraph", content: `in place of visual ${visuals}` });
      else if (diagram) blocks.push({ id, type: "diagram", props: { source: SOURCE } });
      else blocks.push({ id, type: "chart", props: { spec: SPEC } });
    }
  }
  return blocks;
}

/** Milliseconds to the page's blocks painted, and to the visuals on the first screen drawn. */
async function open(app: App, pageId: string, lastId = `p${PARAGRAPHS - 1}`): Promise<[number, number]> {
  return app.session.executeAsync<[number, number]>(
    `const [rowCss, lastId, done] = arguments;
     const t0 = performance.now();
     let painted = 0;
     document.querySelector(rowCss).click();
     const afterPaint = (then) => requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => then(performance.now() - t0); ch.port2.postMessage(0); });
     const onScreen = () => [...document.querySelectorAll('[data-visual]')].filter((v) => v.getBoundingClientRect().top < innerHeight);
     const drawn = (v) => !!v.querySelector('.fv-visual-svg svg, .fv-chart-host svg');
     const check = () => {
       if (!document.querySelector('.bn-editor [data-id="' + lastId + '"]')) return requestAnimationFrame(check);
       if (!painted) return afterPaint((ms) => { painted = ms; check(); });
       if (onScreen().every(drawn)) return afterPaint((ms) => done([painted, ms]));
       requestAnimationFrame(check);
     };
     check();`,
    treeRow(pageId),
    lastId,
  );
}

async function main() {
  const app = await App.launch();
  try {
    const docs = { "page-one": [{ id: "p", type: "paragraph", content: "start" }], "page-two": page(false), "page-three": page(true) };
    await openWorkspace(app, writeWorkspace(app, docs));
    await openPage(app, "page-one");
    const plain: number[] = [];
    const visual: number[] = [];
    const visualDrawn: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      plain.push((await open(app, "page-two"))[0]);
      await open(app, "page-one", "p");
      const [painted, drawn] = await open(app, "page-three");
      visual.push(painted);
      visualDrawn.push(drawn);
      await open(app, "page-one", "p");
    }
    const f = (n: number) => n.toFixed(0);
    const runs = (values: number[]) => values.map(f).join(", ");
    console.log(`engine: ${engine}`);
    console.log(`open, ${PARAGRAPHS} paragraphs with 60 visuals: median ${f(median(visual))} ms (runs: ${runs(visual)})`);
    console.log(`  the same with paragraphs in their place: median ${f(median(plain))} ms (runs: ${runs(plain)})`);
    console.log(`  ratio of medians: ${(median(visual) / median(plain)).toFixed(2)}x (goal <= 1.5x)`);
    console.log(`  to the first screen's visuals drawn: median ${f(median(visualDrawn))} ms (runs: ${runs(visualDrawn)}; the first loads the components)`);
  } finally {
    await app.quit();
  }
}

await main();
