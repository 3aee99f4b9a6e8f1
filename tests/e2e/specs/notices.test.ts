import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";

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
});
