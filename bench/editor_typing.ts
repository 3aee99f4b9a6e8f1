// Keystroke-to-paint latency while typing into the middle of a 2,000-block page,
// and the time to open that page, in the engine named by FV_E2E_ENGINE (the real
// app under WebKit, or Chromium against the host server).
//
// In the app the latency is taken from outside: bench/keypaint presses the key
// through the X server and watches the screen until the line changes, so every
// step up to the pixels counts. Headless Chromium has no screen; there it is
// taken inside the page, from the key event to the end of the next frame.
//
// Typing without a pause gets a figure of its own: rounds long enough that the editor saves the
// 2,000-block page while the keys keep coming (it does so 2 s after the first unsaved change),
// so the keys right behind a save count, against the frozen markup typed in the same turns.
//
// References measured in the same run: the same editor on a one-paragraph page;
// a frozen copy of the 2,000-block page's own markup with no script behind it
// (the floor of both typing and opening: the ratios to it are the figures that
// count); and a bare contenteditable holding 2,000 plain paragraphs — what the
// engine itself costs for a document of that size and of that shape.
//
// With spell-check on, words are typed into the same paragraph, a space after every four
// letters, just after the line's first word: each space ends a word the checker then looks up
// and underlines. Its floor is the frozen markup with spell checking on, typed into the same way.
//
//   cd tests/e2e && FV_E2E_ENGINE=webkit npx vite-node ../../bench/editor_typing.ts

import { execFileSync } from "node:child_process";
import { statSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";

import { App, engine } from "../tests/e2e/harness/app";
import { buildDir, sleep, until } from "../tests/e2e/harness/processes";
import { openWorkspace, openPage as openFromTree, pageFile, writeWorkspace } from "../tests/e2e/harness/workspacePages";
import { floorRow } from "./floorRow";
import { drawFrozen, keepColumn } from "./frozenMarkup";

const BLOCKS = 2000;
const KEYSTROKES = 80;
// Typing into the big page and into its frozen copy take turns, this many keys at a time, so
// that a change in the machine's load weighs on both alike.
const ROUND = 10;
const GAP_MS = 40;
// Each round of steady typing lasts longer than the editor's longest wait before a save (at least
// 50 x 40 ms of gaps alone), so every round holds one save.
const STEADY_KEYS = 150;
const STEADY_ROUND = 50;
const OPENS = 5;
const onScreen = engine === "webkit";

/** What is typed and where: letters at the end of the line, or words after the line's first word. */
interface Typing {
  keys: string;
  caret: "end" | "afterFirstWord";
}
const LETTERS: Typing = { keys: "abcdefghij", caret: "end" };
const WORDS: Typing = { keys: "abcd ", caret: "afterFirstWord" };

// Puts the caret into a line: at its end, or after its first word. Run in the page.
const PLACE_CARET = `(line, caret) => {
  const text = document.createTreeWalker(line, NodeFilter.SHOW_TEXT).nextNode();
  const space = text ? text.data.indexOf(" ") : -1;
  const range = document.createRange();
  if (caret === "afterFirstWord" && space > 0) {
    range.setStart(text, space);
    range.collapse(true);
  } else {
    range.selectNodeContents(line);
    range.collapse(false);
  }
  getSelection().removeAllRanges();
  getSelection().addRange(range);
}`;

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
  // Timed inside the page: from the click on the page in the tree to the first frame
  // painted after all its blocks are in the document. The shell takes the old page's
  // editor down in the same frame that marks the new page chosen.
  return app.session.executeAsync<number>(
    `const [page, count, done] = arguments;
     const row = '[data-testid="tree-row"][data-id="' + page + '"]';
     const t0 = performance.now();
     document.querySelector(row).click();
     const check = () => {
       if (document.querySelector(row + '[aria-selected="true"]') && document.querySelectorAll(".bn-editor .bn-block[data-id]").length >= count) {
         requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => done(performance.now() - t0); ch.port2.postMessage(0); });
       } else requestAnimationFrame(check);
     };
     check();`,
    page,
    blockCount,
  );
}

async function pressKeys(app: App, count: number, keys: string) {
  for (let i = 0; i < count; i++) {
    const key = keys[i % keys.length]!;
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
    await sleep(GAP_MS);
  }
}

async function inPageLatency(app: App, count = KEYSTROKES, keys = LETTERS.keys): Promise<number[]> {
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
  await pressKeys(app, count, keys);
  return until("all keystrokes measured", async () => {
    const lat = await app.session.execute<number[]>("return window.__lat");
    return lat.length >= count ? lat : undefined;
  });
}

function appWindow() {
  const id = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Folvane Docs$"], { encoding: "utf8" }).trim().split("\n")[0];
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { encoding: "utf8" });
  const field = (name: string) => Number(geometry.match(new RegExp(`^${name}=(\\d+)`, "m"))![1]);
  return { id, x: field("X"), y: field("Y") };
}

// The caret sits at the end of the line; watches the line from there to the block's right edge
// and a little below, where a wrapped word would go.
async function screenLatency(app: App, line: string, block: string, count = KEYSTROKES, keys = LETTERS.keys): Promise<number[]> {
  const rect = await app.session.execute<{ x: number; y: number; right: number; height: number }>(
    `const line = document.querySelector(arguments[0]).getBoundingClientRect();
     const block = document.querySelector(arguments[1]).getBoundingClientRect();
     const scale = devicePixelRatio;
     return { x: line.x * scale, y: line.y * scale, right: block.right * scale, height: line.height * scale };`,
    line,
    block,
  );
  const win = appWindow();
  const out = execFileSync(
    join(buildDir, "keypaint"),
    [
      win.id,
      String(Math.round(win.x + rect.x)),
      String(Math.round(win.y + rect.y)),
      String(Math.round(rect.right - rect.x)),
      String(Math.round(rect.height + 40)),
      String(count),
      String(GAP_MS),
      keys,
    ],
    { encoding: "utf8" },
  );
  return out.trim().split("\n").map(Number);
}

async function typeIntoEditor(app: App, page: string, blockId: string, count = KEYSTROKES): Promise<number[]> {
  await openFromTree(app, page);
  return typeIntoOpenEditor(app, blockId, count);
}

async function typeIntoOpenEditor(app: App, blockId: string, count: number, typing = LETTERS): Promise<number[]> {
  // Blocks out of view are not laid out: bring the target in first, as a user scrolling there would.
  await app.element(`[data-id="${blockId}"]`);
  await app.session.execute(`document.querySelector('[data-id="' + arguments[0] + '"]').scrollIntoView({ block: "center" })`, blockId);
  await sleep(200);
  const target = await app.element(`[data-id="${blockId}"] .bn-inline-content`);
  await app.session.click(target);
  if (typing.caret === "end") {
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE010" }, { type: "keyUp", value: "\uE010" }] }]);
  } else {
    await app.session.execute(`(${PLACE_CARET})(document.querySelector('[data-id="' + arguments[0] + '"] .bn-inline-content'), arguments[1])`, blockId, typing.caret);
  }
  await sleep(300);
  return onScreen
    ? screenLatency(app, `[data-id="${blockId}"] .bn-inline-content`, `[data-id="${blockId}"] .bn-block-content`, count, typing.keys)
    : inPageLatency(app, count, typing.keys);
}

// Freezes the page: swaps the interface for a copy of its own markup, so the same elements and
// styles are edited with none of the editor's script behind them. The live interface is put back
// afterwards.
// The copy keeps the root's spell-check attribute, so the floor checks spelling when the live
// interface does.
async function typeIntoFrozenCopy(app: App, blockId: string, count: number, typing = LETTERS): Promise<number[]> {
  await app.session.execute(
    `const root = document.getElementById("root");
     window.__fvLive = root;
     root.replaceWith(root.cloneNode(true));
     const line = document.querySelector('[data-id="' + arguments[0] + '"] .bn-inline-content');
     document.querySelector(".bn-editor").focus({ preventScroll: true });
     (${PLACE_CARET})(line, arguments[1]);
     line.scrollIntoView({ block: "center" });`,
    blockId,
    typing.caret,
  );
  await sleep(300);
  const latencies = onScreen
    ? await screenLatency(app, `[data-id="${blockId}"] .bn-inline-content`, `[data-id="${blockId}"] .bn-block-content`, count, typing.keys)
    : await inPageLatency(app, count, typing.keys);
  await app.session.execute(`document.getElementById("root").replaceWith(window.__fvLive)`);
  return latencies;
}

/**
 * The big page and its frozen copy in turns, `round` keys each: latencies of each.
 * `afterLiveRound` hears when each live round ran (Date.now at its start and end).
 */
async function typeInTurns(
  app: App,
  page: string,
  blockId: string,
  keys = KEYSTROKES,
  round = ROUND,
  afterLiveRound?: (round: [number, number]) => void,
  typing = LETTERS,
): Promise<{ live: number[]; frozen: number[] }> {
  await openFromTree(app, page);
  const live: number[] = [];
  const frozen: number[] = [];
  for (let typed = 0; typed < keys; typed += round) {
    const start = Date.now();
    live.push(...(await typeIntoOpenEditor(app, blockId, round, typing)));
    afterLiveRound?.([start, Date.now()]);
    frozen.push(...(await typeIntoFrozenCopy(app, blockId, round, typing)));
  }
  return { live, frozen };
}

/** Chooses a spell-check setting in the settings dialog, as a user would, and closes it again. */
async function chooseSpellCheck(app: App, setting: "off" | "en") {
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-settings"]');
  const choice = `[data-testid="setting-spellcheck-${setting}"]`;
  await app.element(choice);
  await app.session.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" })`, choice);
  await app.click(choice);
  await until("the spell-check setting", async () =>
    (await app.session.execute<boolean>(`return document.getElementById("root").spellcheck`)) === (setting !== "off") ? true : undefined,
  );
  await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
  await until("the dialog to close", async () => ((await app.session.findAll('[data-testid="settings-dialog"]')).length === 0 ? true : undefined));
  // The checker the host now holds (the desktop app), or null where the browser checks by itself.
  return app.invoke("spell_check", { setting, language: "en" });
}

/**
 * How many rounds saw the page's file written while they ran. Read from the file's time after
 * each round: the typing holds this process up until the round ends, so a file watch would only
 * hear of a write afterwards.
 */
function roundsWithWrites(dir: string, page: string) {
  const file = pageFile(dir, page);
  let count = 0;
  return {
    after: ([from, to]: [number, number]) => {
      const written = statSync(file).mtimeMs;
      if (written >= from && written <= to) count++;
    },
    count: () => count,
  };
}

// Replaces the interface with a bare contenteditable of the same size and types into its middle.
async function typeIntoBareDocument(app: App): Promise<number[]> {
  await app.session.execute(
    `const count = arguments[0];
     const paragraphs = [];
     for (let i = 0; i < count; i++) paragraphs.push('<p id="p' + i + '">the quick brown fox jumps over the lazy dog while the editor keeps ' + i + '</p>');
     document.body.innerHTML = '<div id="bare" contenteditable="true" style="height:100vh;box-sizing:border-box;overflow:auto;padding:20px 200px;font:16px sans-serif;caret-color:transparent">' + paragraphs.join("") + '</div>';
     const p = document.getElementById("p" + count / 2);
     const bare = document.getElementById("bare");
     const range = document.createRange();
     range.setStart(p.firstChild, p.firstChild.length);
     // Focusing puts the caret at the top and scrolls there: place the caret, then scroll.
     bare.focus();
     getSelection().removeAllRanges();
     getSelection().addRange(range);
     bare.scrollTop = p.offsetTop - bare.clientHeight / 2;`,
    BLOCKS,
  );
  await sleep(300);
  return onScreen ? screenLatency(app, `#p${BLOCKS / 2}`, "#bare") : inPageLatency(app);
}

async function main() {
  const app = await App.launch();
  try {
    const dir = writeWorkspace(app, { "page-one": [{ id: "small", type: "paragraph", content: "one paragraph" }], "page-three": bigPage() });
    await openWorkspace(app, dir);
    await openFromTree(app, "page-two");
    // A blinking caret would change the watched pixels on its own.
    await app.session.execute(
      `const style = document.createElement("style"); style.textContent = "* { caret-color: transparent !important }"; document.head.append(style);`,
    );

    const bigOpen: number[] = [];
    const smallOpen: number[] = [];
    const frozenOpen: number[] = [];
    await openPage(app, "page-three", BLOCKS);
    await keepColumn(app, "big");
    await openPage(app, "page-two", 1);
    for (let i = 0; i < OPENS; i++) {
      smallOpen.push(await openPage(app, "page-one", 1));
      bigOpen.push(await openPage(app, "page-three", BLOCKS));
      await openPage(app, "page-two", 1);
      // The floor, in place of the one-block page just opened: the big page's markup, drawn.
      frozenOpen.push(await drawFrozen(app, "big", "frame"));
    }

    const small = await typeIntoEditor(app, "page-one", "small");
    // b1001: a paragraph in the middle of the page.
    const shortWrites = roundsWithWrites(dir, "page-three");
    const { live: big, frozen } = await typeInTurns(app, "page-three", `b${BLOCKS / 2 + 1}`, KEYSTROKES, ROUND, shortWrites.after);
    const writes = roundsWithWrites(dir, "page-three");
    const { live: steady, frozen: steadyFrozen } = await typeInTurns(app, "page-three", `b${BLOCKS / 2 + 3}`, STEADY_KEYS, STEADY_ROUND, writes.after);

    // Words with spell-check on, against the frozen markup with spell checking on; then the same
    // words with it off, for comparison. b1005 and b1004: other paragraphs of the same length.
    const checker = await chooseSpellCheck(app, "en");
    const dictionaries = checker ? checker.languages.map((l) => l.dictionary ?? `no ${l.code} dictionary`).join(", ") : "the browser's own";
    const { live: spelled, frozen: spelledFrozen } = await typeInTurns(app, "page-three", `b${BLOCKS / 2 + 5}`, KEYSTROKES, ROUND, undefined, WORDS);
    await chooseSpellCheck(app, "off");
    // In the same rounds as above: one long run would reach the line's end, where a space at the
    // wrap changes no pixel.
    await openFromTree(app, "page-three");
    const unspelled: number[] = [];
    for (let typed = 0; typed < KEYSTROKES; typed += ROUND) unspelled.push(...(await typeIntoOpenEditor(app, `b${BLOCKS / 2 + 4}`, ROUND, WORDS)));
    const bare = await typeIntoBareDocument(app);

    const f = (n: number) => n.toFixed(1);
    const line = (values: number[]) => `median ${f(median(values))} ms, p95 ${f(quantile(values, 0.95))} ms`;
    const ratio = (product: number[], floor: number[], q: number) => f(quantile(product, q) / quantile(floor, q));
    const compositing = onScreen ? `, compositing ${process.env.FV_COMPOSITING || "auto"}` : "";
    console.log(`engine: ${engine} (${onScreen ? "key press to pixels on the screen" : "key event to end of frame, in the page"}${compositing})`);
    console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(" ")}`);
    console.log(`keystroke to paint, ${BLOCKS} blocks: ${line(big)} (goal p95 < 16 ms)`);
    console.log(`  rounds of ${ROUND} keys with the page saved meanwhile: ${shortWrites.count()} of ${KEYSTROKES / ROUND}`);
    console.log(`  ratio to the frozen markup: median ${ratio(big, frozen, 0.5)}x, p95 ${ratio(big, frozen, 0.95)}x (goal <= 1.2x)`);
    console.log(
      `typing without a pause, ${STEADY_KEYS / STEADY_ROUND} rounds of ${STEADY_ROUND} keys, ${writes.count()} of them with the page saved meanwhile: ${line(steady)}`,
    );
    console.log(`  ratio to the frozen markup: median ${ratio(steady, steadyFrozen, 0.5)}x, p95 ${ratio(steady, steadyFrozen, 0.95)}x (goal <= 1.2x)`);
    console.log(`  reference, the same page's markup frozen, no script: ${line(steadyFrozen)}`);
    console.log(`  reference, editor with 1 block: ${line(small)}`);
    console.log(`  reference, the same page's markup frozen, no script: ${line(frozen)}`);
    console.log(`  reference, bare contenteditable with ${BLOCKS} paragraphs, no script: ${line(bare)}`);
    console.log(`typing words with spell-check on (${dictionaries}), ${BLOCKS} blocks: ${line(spelled)}`);
    console.log(`  ratio to the frozen markup with spell checking on: median ${ratio(spelled, spelledFrozen, 0.5)}x, p95 ${ratio(spelled, spelledFrozen, 0.95)}x (goal <= 1.2x)`);
    console.log(`  reference, the frozen markup with spell checking on: ${line(spelledFrozen)}`);
    console.log(`  reference, the same words with spell-check off: ${line(unspelled)}`);
    console.log(`open ${BLOCKS}-block page: median ${f(median(bigOpen))} ms; its frozen markup drawn (floor): ${f(median(frozenOpen))} ms`);
    console.log(`  ratio to the floor: ${ratio(bigOpen, frozenOpen, 0.5)}x (goal <= 2x)`);
    console.log(`  reference, 1-block page: ${f(median(smallOpen))} ms; ratio of medians ${f(median(bigOpen) / median(smallOpen))}x`);
    const how = `${engine}${compositing}`;
    const rows: { what: string; product: number[]; floor: number[]; q: number; goal: number; floorName?: string }[] = [
      { what: `open a ${BLOCKS}-block page (${how})`, product: bigOpen, floor: frozenOpen, q: 0.5, goal: 2 },
      { what: `typing in the middle of ${BLOCKS} blocks, median (${how})`, product: big, floor: frozen, q: 0.5, goal: 1.2 },
      { what: `typing in the middle of ${BLOCKS} blocks, p95 (${how})`, product: big, floor: frozen, q: 0.95, goal: 1.2 },
      { what: `typing with spell-check on, ${BLOCKS} blocks, median (${how})`, product: spelled, floor: spelledFrozen, q: 0.5, goal: 1.2, floorName: "frozen markup, spellcheck on" },
      { what: `typing with spell-check on, ${BLOCKS} blocks, p95 (${how})`, product: spelled, floor: spelledFrozen, q: 0.95, goal: 1.2, floorName: "frozen markup, spellcheck on" },
      { what: `typing ${STEADY_ROUND} keys without a pause in ${BLOCKS} blocks, median (${how})`, product: steady, floor: steadyFrozen, q: 0.5, goal: 1.2 },
      { what: `typing ${STEADY_ROUND} keys without a pause in ${BLOCKS} blocks, p95 (${how})`, product: steady, floor: steadyFrozen, q: 0.95, goal: 1.2 },
    ];
    for (const row of rows) {
      const times = quantile(row.product, row.q) / quantile(row.floor, row.q);
      console.log(
        floorRow({
          what: row.what,
          product: `${f(quantile(row.product, row.q))} ms`,
          floor: `${row.floorName ?? "frozen markup"} ${f(quantile(row.floor, row.q))} ms`,
          ratio: times,
          goal: `<= ${row.goal}x`,
          met: times <= row.goal,
          reference: engine !== "webkit" || !!process.env.FV_COMPOSITING,
        }),
      );
    }
  } finally {
    await app.quit();
  }
}

await main();
