// Language, settings, zoom and the context menu, as a user meets them on the first screen.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";

/**
 * Makes one choice in the settings dialog and closes it again. The clicks are sent in the page:
 * WebKit's driver measures elements without the root's zoom and refuses them once it is not 100%.
 */
async function choose(app: App, field: string, value: string) {
  const click = (testId: string) =>
    app.session.execute(
      `const target = document.querySelector('[data-testid="' + arguments[0] + '"]');
       if (!target) return false;
       target.click();
       return true;`,
      testId,
    );
  await until("the File menu", () => click("topbar-file").then((done) => done || undefined));
  await until("the settings", () => click("file-settings").then((done) => done || undefined));
  if (field === "zoom") {
    // A slider is set the way its input arrives: a value change followed by the input event.
    await app.session.execute(
      `const slider = document.querySelector('[data-testid="setting-zoom"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(slider, arguments[0]);
       slider.dispatchEvent(new Event("input", { bubbles: true }));`,
      value,
    );
  } else {
    await until(`the ${field} choice`, () => click(`setting-${field}-${value}`).then((done) => done || undefined));
  }
  await click("settings-done");
  await until("the settings to close", async () => (await app.session.findAll('[data-testid="settings-dialog"]')).length === 0);
}

describe(`the interface's foundations (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
    await app.element('[data-testid="open-workspace"]');
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("re-renders its texts when the language changes", async () => {
    await choose(app, "language", "en");
    await app.waitForText('[data-testid="open-workspace"]', "Open workspace folder");
    await choose(app, "language", "de");
    await app.waitForText('[data-testid="open-workspace"]', "Arbeitsbereich-Ordner öffnen");
    await choose(app, "language", "en");
    await app.waitForText('[data-testid="open-workspace"]', "Open workspace folder");
  });

  it("keeps a changed setting across a reload", async () => {
    await choose(app, "theme", "dark");
    await until("the dark theme", () => app.session.execute<boolean>("return document.getElementById('root').classList.contains('dark')"));
    await app.reload();
    await app.element('[data-testid="open-workspace"]');
    expect(await app.session.execute<boolean>("return document.getElementById('root').classList.contains('dark')")).toBe(true);
    const stored = await app.session.execute<string>("return localStorage.getItem('fv2:settings')");
    expect(JSON.parse(stored)).toMatchObject({ theme: "dark" });
  });

  it.each([80, 160])("fills the window at zoom %i %%", async (zoom) => {
    await choose(app, "zoom", String(zoom));
    const sizes = await until("the zoom to apply", async () => {
      const s = await app.session.execute<{ z: number; w: number; h: number; iw: number; ih: number }>(
        `const root = document.getElementById("root");
         const z = parseFloat(getComputedStyle(root).zoom) || 1;
         return { z, w: root.offsetWidth * z, h: root.offsetHeight * z, iw: innerWidth, ih: innerHeight };`,
      );
      return Math.abs(s.z - zoom / 100) < 0.001 ? s : undefined;
    });
    expect(Math.abs(sizes.w - sizes.iw)).toBeLessThanOrEqual(1);
    expect(Math.abs(sizes.h - sizes.ih)).toBeLessThanOrEqual(1);
  });

  it.each([100, 160])("keeps a context menu opened near the bottom-right corner inside the window at zoom %i %%", async (zoom) => {
    await choose(app, "zoom", String(zoom));
    const [iw, ih] = await app.session.execute<[number, number]>("return [innerWidth, innerHeight]");
    await app.rightClick("viewport", iw - 5, ih - 5);
    await app.element('[data-testid="context-menu"]');
    const box = await app.session.execute<{ left: number; top: number; right: number; bottom: number; vw: number; vh: number }>(
      `const menu = document.querySelector('[data-testid="context-menu"]');
       const z = parseFloat(getComputedStyle(document.getElementById("root")).zoom) || 1;
       return { left: menu.offsetLeft, top: menu.offsetTop, right: menu.offsetLeft + menu.offsetWidth,
                bottom: menu.offsetTop + menu.offsetHeight, vw: innerWidth / z, vh: innerHeight / z };`,
    );
    expect(box.left).toBeGreaterThanOrEqual(4);
    expect(box.top).toBeGreaterThanOrEqual(4);
    expect(box.right).toBeLessThanOrEqual(box.vw);
    expect(box.bottom).toBeLessThanOrEqual(box.vh);
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    await until("the menu to close", async () => (await app.session.findAll('[data-testid="context-menu"]')).length === 0);
  });
});
