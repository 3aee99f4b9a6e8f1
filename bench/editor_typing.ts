// Keystroke-to-paint latency while typing into the middle of a 2,000-block page,
// and the time to open that page, in the engine named by FV_E2E_ENGINE (the real
// app under WebKit, or Chromium against the host server). The reference is the
// same measurement on a one-paragraph page in the same run.
//
//   cd tests/e2e && FV_E2E_ENGINE=webkit npx vite-node ../../bench/editor_typing.ts

import { App, engine } from "../tests/e2e/harness/app";
import { sleep, until } from "../tests/e2e/harness/processes";

const BLOCKS = 2000;
const KEYSTROKES = 80;
const OPENS = 5;

function bigPage() {
  const words = "the quick brown fox jumps over the lazy dog while the editor keeps every block in order".split(" ");
  const blocks = [];
  for (let i = 0; i < BLOCKS; i++) {
    const text = Array.from({ length: 12 }, (_, j) => words[(i + j) % words.length]).join(" ");
    const type = i % 50 === 0 ? "heading" : i % 7 === 0 ? "bulletListItem" : "paragraph";
    blocks.push({ id: `b${i}`, type, props: type === "heading" ? { level: 2 } : {}, content: text });
  }
  return blocks;
}

const median = (values: number[]) => quantile(values, 0.5);
function quantile(values: number[], q: number) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

async function openPage(app: App, page: string, blockCount: number): Promise<number> {
  // Timed inside the page: from the click that opens the page to the first frame
  // painted after all its blocks are in the document.
  return app.session.executeAsync<number>(
    `const [page, count, done] = arguments;
     const t0 = performance.now();
     document.querySelector('[data-testid="open-' + page + '"]').click();
     const check = () => {
       if (document.querySelectorAll(".bn-editor .bn-block[data-id]").length >= count) {
         requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => done(performance.now() - t0); ch.port2.postMessage(0); });
       } else requestAnimationFrame(check);
     };
     check();`,
    page,
    blockCount,
  );
}

async function typingLatency(app: App, page: string, blockId: string): Promise<number[]> {
  await app.click(`[data-testid="open-${page}"]`);
  // Blocks out of view are not laid out: bring the target in first, as a user scrolling there would.
  await app.element(`[data-id="${blockId}"]`);
  await app.session.execute(`document.querySelector('[data-id="' + arguments[0] + '"]').scrollIntoView({ block: "center" })`, blockId);
  await sleep(200);
  const target = await app.element(`[data-id="${blockId}"] .bn-inline-content`);
  await app.session.click(target);
  await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE010" }, { type: "keyUp", value: "\uE010" }] }]);
  await app.session.execute(`
    window.__lat = [];
    if (!window.__latHooked) {
      window.__latHooked = true;
      document.addEventListener("keydown", (event) => {
        const now = performance.now();
        // The event's own time includes any wait before it was handled.
        const t0 = Math.abs(now - event.timeStamp) < 10000 ? event.timeStamp : now;
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => window.__lat.push(performance.now() - t0);
          ch.port2.postMessage(0);
        });
      }, true);
    }`);
  for (let i = 0; i < KEYSTROKES; i++) {
    const key = "abcdefghij"[i % 10];
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
    await sleep(40);
  }
  return until("all keystrokes measured", async () => {
    const lat = await app.session.execute<number[]>("return window.__lat");
    return lat.length >= KEYSTROKES ? lat : undefined;
  });
}

async function main() {
  const app = await App.launch();
  try {
    await app.session.execute(
      `localStorage.clear();
       localStorage.setItem("fv2:editor-test:page-three", JSON.stringify(arguments[0]));
       localStorage.setItem("fv2:editor-test:page-one", JSON.stringify([{ id: "small", type: "paragraph", content: "one paragraph" }]));
       location.hash = "#/editor-test?page=page-two";`,
      bigPage(),
    );
    await app.reload();
    await app.element(".bn-editor");

    const bigOpen: number[] = [];
    const smallOpen: number[] = [];
    for (let i = 0; i < OPENS; i++) {
      smallOpen.push(await openPage(app, "page-one", 1));
      bigOpen.push(await openPage(app, "page-three", BLOCKS));
      await openPage(app, "page-two", 1);
    }

    const small = await typingLatency(app, "page-one", "small");
    const big = await typingLatency(app, "page-three", `b${BLOCKS / 2}`);

    const f = (n: number) => n.toFixed(1);
    console.log(`engine: ${engine}`);
    console.log(
      `keystroke to paint, ${BLOCKS} blocks: median ${f(median(big))} ms, p95 ${f(quantile(big, 0.95))} ms (goal p95 < 16 ms)`,
    );
    console.log(`keystroke to paint, 1 block (reference): median ${f(median(small))} ms, p95 ${f(quantile(small, 0.95))} ms`);
    console.log(`  ratio of medians: ${f(median(big) / median(small))}x`);
    console.log(`open ${BLOCKS}-block page: median ${f(median(bigOpen))} ms; 1-block page (reference): ${f(median(smallOpen))} ms`);
    console.log(`  ratio of medians: ${f(median(bigOpen) / median(smallOpen))}x`);
  } finally {
    await app.quit();
  }
}

await main();
