import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { afterAll, beforeAll, describe, it } from "vitest";
import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { editorPage } from "./editorPage";

let app: App;
const page = editorPage(() => app);
beforeAll(async () => { app = await App.launch(); });
afterAll(async () => { await app?.quit(); });

async function shoot(name: string) {
  if (engine === "chromium") { const png = await app.session.screenshot();
  writeFileSync(`/tmp/dlg-shots/${engine}-${name}-wd.png`, Buffer.from(png, "base64")); }
  if (engine === "webkit") execFileSync("import", ["-window", "root", `/tmp/dlg-shots/${engine}-${name}-x.png`], { env: process.env });
}

describe("scratch", () => {
  it("shoots", async () => {
    await page.openEditor({ "page-one": [{ id: "a", type: "heading", props: { level: 1 }, content: "Goals" }] });
    for (const theme of ["dark", "light"]) {
      await app.session.execute(`localStorage.setItem('fv2:settings', JSON.stringify({theme: arguments[0]}))`, theme);
      await app.reload();
      await app.element('[data-testid="workspace-name"]');
      await app.click('[data-testid="topbar-file"]');
      await app.click('[data-testid="file-settings"]');
      await app.click('[data-testid="settings-tab-about"]');
      await until("notices", async () => (await app.session.findAll('[data-testid="notice"]')).length > 0);
      await new Promise((r) => setTimeout(r, 500));
      await shoot(theme);
      const geo = await app.session.execute(`const r = (s) => { const e = document.querySelector(s); if (!e) return null; const b = e.getBoundingClientRect(); return [Math.round(b.top), Math.round(b.bottom), e.scrollHeight, e.clientHeight]; };
        return { dialog: r('[data-testid="settings-dialog"]'), body: r('.fv-settings-body'), notices: r('[data-testid="about-notices"]'), list: r('[data-testid="notices-list"]'), search: r('[data-testid="notices-search"]'), footer: r('.fv-dialog-footer'), inner: innerHeight, zoom: getComputedStyle(document.getElementById('root')).zoom };`);
      console.log(theme, JSON.stringify(geo));
      const hit = await app.session.execute(`const b = document.querySelector('[data-testid="notices-search"]').getBoundingClientRect(); const e = document.elementFromPoint(b.left + 10, b.top + 5); return e && (e.dataset.testid || e.className);`);
      console.log("hit", hit);
      await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    }
  });
});
