import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { page, scratchWorkspaces } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("ws");
const workspaceWithPages = () => workspaces.write([page("a", [page("a1"), page("a2")]), page("b")]);

describe(`the interface and the host talk (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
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
    await app.answerDialog(ws);
    await app.click('[data-testid="open-workspace"]');
    await app.waitForText('[data-testid="page-count"]', "4");
  });

  it("shows the host's error when the folder can't be opened, and a cancelled dialog changes nothing", async () => {
    const broken = workspaces.folder();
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
