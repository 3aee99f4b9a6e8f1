import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";

function workspaceWithPages(): string {
  const dir = mkdtempSync(join(tmpdir(), "fv-ws-"));
  mkdirSync(join(dir, "pages"));
  const node = (id: string, children: unknown[] = []) => ({ id, title: id, kind: "page", children });
  writeFileSync(
    join(dir, "manifest.json"),
    JSON.stringify({ version: 1, pages: [node("a", [node("a1"), node("a2")]), node("b")] }, null, 2),
  );
  return dir;
}

describe(`the interface and the host talk (${engine})`, () => {
  let app: App;
  const folders: string[] = [];
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
    for (const f of folders) rmSync(f, { recursive: true, force: true });
  });

  it("answers commands from inside the page, errors as plain text", async () => {
    expect(await app.invoke("app_version", {})).toBe("0.14.2");
    await expect(app.send("open_workspace")).rejects.toThrow(/^command open_workspace missing required key path$/);
    await expect(app.send("no_such_command")).rejects.toThrow(/^Command no_such_command not found$/);
  });

  it("shows the version card", async () => {
    await app.waitForText('[data-testid="version-card"]', /v0\.14\.2/);
  });

  it("opens a folder chosen in the dialog and counts its pages", async () => {
    const ws = workspaceWithPages();
    folders.push(ws);
    await app.answerDialog(ws);
    await app.click('[data-testid="open-workspace"]');
    await app.waitForText('[data-testid="page-count"]', "4");
  });

  it("shows the host's error when the folder can't be opened, and a cancelled dialog changes nothing", async () => {
    const broken = mkdtempSync(join(tmpdir(), "fv-ws-"));
    folders.push(broken);
    mkdirSync(join(broken, "manifest.json"));
    await app.answerDialog(broken);
    await app.click('[data-testid="open-workspace"]');
    await app.waitForText('[data-testid="error-bar"]', /Is a directory/);

    await app.answerDialog(null);
    await app.click('[data-testid="open-workspace"]');
    await app.waitForText('[data-testid="page-count"]', "4");
  });
});

describe.runIf(engine === "webkit")("the desktop window", () => {
  it("can't be made smaller than 720 × 480", async () => {
    const app = await App.launch();
    try {
      const rect = await app.session.setWindowRect({ width: 300, height: 200 });
      expect(rect.width).toBeGreaterThanOrEqual(720);
      expect(rect.height).toBeGreaterThanOrEqual(480);
    } finally {
      await app.quit();
    }
  });

  it("lets the page finish a pending save before it closes", async () => {
    const app = await App.launch();
    const target = join(app.home.path, "saved-on-the-way-out");
    try {
      // Stands in for the editor's autosave: a save still running when the user closes the window.
      await app.session.execute(
        `const target = arguments[0];
         window.flushPendingSaves = () => new Promise((resolve) => setTimeout(resolve, 1000)).then(() =>
           fetch("ipc://localhost/open_workspace", { method: "POST", body: JSON.stringify({ path: target }) }));`,
        target,
      );
      await app.closeWindow();
      const text = await until("the workspace written on the way out", async () => {
        try {
          return readFileSync(join(target, "manifest.json"), "utf8");
        } catch {
          return undefined;
        }
      });
      expect(JSON.parse(text)).toEqual({ version: 1, pages: [] });
    } finally {
      await app.quit();
    }
  });
});
