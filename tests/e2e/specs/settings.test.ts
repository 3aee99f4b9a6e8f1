// Every choice of the settings dialog changes the window at once and is still in force
// after the app is closed and started again on the same profile.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, until } from "../harness/processes";

/** In-page expressions that read what a choice changed in the window. */
const ROOT = "document.getElementById('root')";
const rootStyle = (name: string) => `getComputedStyle(${ROOT}).getPropertyValue('${name}').trim()`;
const stored = (field: string) => `JSON.parse(localStorage.getItem('fv2:settings') || '{}')['${field}']`;

interface Case {
  /** What the row sets, as the stored field it changes; the last row of a field wins after a restart. */
  field: string;
  tab: "appearance" | "markdown";
  /** A click on this test id, or a text typed into the colour picker's hex field. */
  click?: string;
  hex?: string;
  read: string;
  expected: unknown;
}

const CASES: Case[] = [
  { field: "language", tab: "appearance", click: "setting-language-de", read: "document.querySelector('[data-testid=\"open-workspace\"]').textContent", expected: "Arbeitsbereich-Ordner öffnen" },
  { field: "theme", tab: "appearance", click: "setting-theme-light", read: `${ROOT}.classList.contains('light')`, expected: true },
  { field: "theme", tab: "appearance", click: "setting-theme-dark", read: `${ROOT}.classList.contains('dark') && document.body.classList.contains('dark')`, expected: true },
  { field: "basePreset", tab: "appearance", click: "setting-basePreset-slate", read: `${ROOT}.classList.contains('preset-slate')`, expected: true },
  { field: "accent", tab: "appearance", click: "setting-accent-ff7ab2", read: "getComputedStyle(document.querySelector('[data-testid=\"settings-done\"]')).backgroundColor", expected: "rgb(255, 122, 178)" },
  { field: "accent", tab: "appearance", hex: "#2A9D8F", read: rootStyle("--primary"), expected: "#2a9d8f" },
  { field: "uiFont", tab: "appearance", click: "setting-uiFont-jetbrains", read: `getComputedStyle(${ROOT}).fontFamily.startsWith('"JetBrains Mono"')`, expected: true },
  { field: "spellcheck", tab: "appearance", click: "setting-spellcheck-de", read: `${ROOT}.spellcheck + ' ' + ${ROOT}.getAttribute('lang')`, expected: "true de" },
  { field: "width", tab: "appearance", click: "setting-width-narrow", read: rootStyle("--page-max-width"), expected: "640px" },
  { field: "mdExportLayout", tab: "markdown", click: "setting-mdExportLayout-folder", read: stored("mdExportLayout"), expected: "folder" },
  { field: "mdImportMapping", tab: "markdown", click: "setting-mdImportMapping-split", read: stored("mdImportMapping"), expected: "split" },
  { field: "mdSplitLevel", tab: "markdown", click: "setting-mdSplitLevel-3", read: stored("mdSplitLevel"), expected: 3 },
  { field: "mdPasteBehavior", tab: "markdown", click: "setting-mdPasteBehavior-plain", read: stored("mdPasteBehavior"), expected: "plain" },
];

const ZOOM_READ = `parseFloat(getComputedStyle(${ROOT}).zoom).toFixed(2)`;

async function read(app: App, expression: string): Promise<unknown> {
  return app.session.execute(`return ${expression};`);
}

/** The tab's content scrolls on its own: the control is brought into view before the pointer goes to it. */
async function reveal(app: App, testId: string) {
  await app.element(`[data-testid="${testId}"]`);
  await app.session.execute(`document.querySelector('[data-testid="' + arguments[0] + '"]').scrollIntoView({ block: "center" });`, testId);
  return app.element(`[data-testid="${testId}"]`);
}

async function openSettings(app: App) {
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-settings"]');
  await app.element('[data-testid="settings-dialog"]');
}

/** Types into a React-controlled field the way input arrives: a value change and the input event. */
async function typeInto(app: App, testId: string, text: string) {
  await app.session.execute(
    `const field = document.querySelector('[data-testid="' + arguments[0] + '"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    testId,
    text,
  );
}

describe(`settings (${engine})`, () => {
  const home = new Home();
  let app: App;
  beforeAll(async () => {
    app = await App.launch({ home });
    await app.element('[data-testid="open-workspace"]');
    await openSettings(app);
  });
  afterAll(async () => {
    await app?.quit();
  });

  it.each(CASES.map((row) => [row.click ?? `hex ${row.hex}`, row] as const))("%s changes the window at once", async (_, row) => {
    await app.click(`[data-testid="settings-tab-${row.tab}"]`);
    if (row.click) await app.session.click(await reveal(app, row.click));
    if (row.hex) {
      if ((await app.session.findAll('[data-testid="color-hex"]')).length === 0) await app.click('[data-testid="setting-accent-custom"]');
      await typeInto(app, "color-hex", row.hex);
    }
    await until(`${row.field} to take effect`, async () => ((await read(app, row.read)) === row.expected ? true : undefined));
  });

  it("keeps the dialog still while the zoom slider is dragged, applies the zoom on release, and Control+0 resets it", async () => {
    await app.click('[data-testid="settings-tab-appearance"]');
    expect(await read(app, stored("zoom"))).toBe(100);
    await reveal(app, "setting-zoom");
    const box = await app.session.execute<{ x: number; y: number; width: number }>(
      `const r = document.querySelector('[data-testid="setting-zoom"]').getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), width: r.width };`,
    );
    const dialogBox = `JSON.stringify(document.querySelector('[data-testid="settings-dialog"]').getBoundingClientRect())`;
    const before = await read(app, dialogBox);
    const shown = () => read(app, `parseInt(document.querySelector('[data-testid="setting-zoom-value"]').textContent, 10)`).then(Number);
    const move = (x: number) => ({ type: "pointerMove", origin: "viewport", x, y: box.y, duration: 0 });
    const pointer = (actions: object[]) => app.session.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
    await pointer([move(box.x), { type: "pointerDown", button: 0 }, move(box.x + Math.round(box.width / 8)), move(box.x + Math.round(box.width / 4))]);
    const during = await until("the slider to show the dragged value", async () => {
      const value = await shown();
      return value > 100 ? value : undefined;
    });
    expect(await read(app, stored("zoom"))).toBe(100);
    expect(await read(app, ZOOM_READ)).toBe("1.00");
    expect(await read(app, dialogBox)).toBe(before);
    await pointer([{ type: "pointerUp", button: 0 }]);
    await until("the zoom to apply on release", async () => (Number(await read(app, stored("zoom"))) === during ? true : undefined));
    expect(await read(app, ZOOM_READ)).toBe((during / 100).toFixed(2));

    await app.session.actions([
      { type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "0" }, { type: "keyUp", value: "0" }, { type: "keyUp", value: "\uE009" }] },
    ]);
    await until("Control+0 to reset the zoom", async () => ((await read(app, ZOOM_READ)) === "1.00" ? true : undefined));
    expect(await read(app, stored("zoom"))).toBe(100);
    expect(await shown()).toBe(100);
    expect((await app.session.findAll('[data-testid="settings-dialog"]')).length).toBe(1);
    // Set again, so the restart below has a zoom of its own to keep.
    await pointer([move(box.x), { type: "pointerDown", button: 0 }, move(box.x + Math.round(box.width / 4)), { type: "pointerUp", button: 0 }]);
    await until("the zoom to apply again", async () => (Number(await read(app, stored("zoom"))) > 100 ? true : undefined));
  });

  it("keeps every choice after the app is closed and started again", async () => {
    const zoom = Number(await read(app, stored("zoom")));
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    await until("the dialog to close", async () => (await app.session.findAll('[data-testid="settings-dialog"]')).length === 0);
    app = await app.restart();
    await app.element('[data-testid="open-workspace"]');
    const last = new Map(CASES.map((row) => [row.field, row]));
    for (const row of last.values()) {
      expect(await read(app, row.read), row.field).toBe(row.expected);
    }
    expect(await read(app, ZOOM_READ)).toBe((zoom / 100).toFixed(2));
  });
});
