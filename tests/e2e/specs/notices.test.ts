import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";

interface Notices {
  generatedAt: string;
  packages: { name: string; eco: string; textId: string | null }[];
  texts: Record<string, string>;
}

// The list is a file beside the page, read on demand: it must come through the app's own scheme
// (WebKit) and the host server (Chromium) alike, with the host's packages merged in by the build.
describe(`component notices (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("are served beside the interface with the packages of both halves", async () => {
    const answer = await app.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const done = arguments[0];
       fetch(new URL("component-notices.json", document.baseURI))
         .then(async (res) => done(res.ok ? { ok: true, value: await res.json() } : { ok: false, value: res.status }))
         .catch((e) => done({ ok: false, value: String(e) }));`,
    );
    expect(answer.ok, String(answer.value)).toBe(true);
    const notices = answer.value as Notices;
    expect(notices.generatedAt).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    const names = (eco: string) => notices.packages.filter((p) => p.eco === eco).map((p) => p.name);
    expect(names("npm")).toContain("react");
    expect(names("deb")).toEqual(expect.arrayContaining(["libsqlite3-0", "libwebkit2gtk-4.1-0"]));
    for (const p of notices.packages) if (p.textId !== null) expect(notices.texts[p.textId], p.name).toBeTruthy();
  });

  it("show in the About tab: counted, filtered by licence, one entry open with its text", async () => {
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-settings"]');
    await app.click('[data-testid="settings-tab-about"]');
    const placeholder = await until("the notices to load", async () => {
      const text = await app.session.execute<string>(`return document.querySelector('[data-testid="notices-search"]')?.placeholder ?? "";`);
      return /^Search [1-9]\d* components…$/.test(text) ? text : undefined;
    });
    const total = Number(placeholder.match(/\d+/)![0]);
    await app.session.execute(
      `const field = document.querySelector('[data-testid="notices-search"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "webkit");
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    const shown = await until("the filter to apply", async () => {
      const count = (await app.session.findAll('[data-testid="notice"]')).length;
      return count > 0 && count < total ? count : undefined;
    });
    expect(shown).toBeGreaterThan(0);
    await app.click('[data-testid="notice"] button');
    const text = await until("the licence text", async () =>
      app.session.execute<string>(`return document.querySelector('[data-testid="notice-text"]')?.textContent ?? "";`).then((t) => t || undefined),
    );
    expect(text.length).toBeGreaterThan(100);
    expect((await app.session.findAll('[data-testid="notice-body"]')).length).toBe(1);
  });
});
