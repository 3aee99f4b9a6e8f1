// The cloud backups dialog against the real host server and the loopback cloud lab: signing in
// through the played system browser, backing up the open workspace, the list, restoring a backup
// into a chosen folder (which then is the open workspace, also after a reload) and deleting it.

import { mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { CloudLab, cloudSkipReason } from "../harness/cloudLab";
import { Home, until } from "../harness/processes";
import { EDITOR_PAGES, openWorkspace, writeWorkspace } from "../harness/workspacePages";

const skip = cloudSkipReason();
if (skip !== null) console.warn(`cloud backups skipped: ${skip}`);
// Loopback only, but the lab and the host's sign-in each take a few seconds on a busy machine.
const CLOUD_MS = 120_000;

describe.skipIf(skip !== null)(`cloud backups${skip === null ? "" : ` (skipped: ${skip})`}`, () => {
  let lab: CloudLab | undefined;
  let labError = "";
  beforeAll(async () => {
    const started = await CloudLab.start();
    if (typeof started === "string") labError = started;
    else lab = started;
  });
  afterAll(() => lab?.stop());

  it("signs in, backs up, lists, restores as the open workspace and deletes", async (context) => {
    if (!lab) return context.skip(labError);
    const home = new Home();
    const app = await App.launch({ home, env: lab.prepare(home) });
    try {
      const dir = writeWorkspace(app, {});
      await openWorkspace(app, dir);

      await app.click('[data-testid="topbar-file"]');
      await app.click('[data-testid="file-cloud-backups"]');
      await app.click('[data-testid="cloud-sign-in"]');
      await app.waitForText('[data-testid="cloud-account"]', "ada@example.test", CLOUD_MS);
      await app.waitForText('[data-testid="cloud-empty"]', "No backups yet.");

      await lab.nameNextUpload("notes/20260304T050607_My Notes.zip");
      await app.click('[data-testid="cloud-back-up"]');
      await app.waitForText('[data-testid="cloud-entry"] .fv-cloud-entry-name', "My Notes", CLOUD_MS);
      expect(await app.text('[data-testid="cloud-entry"] .fv-cloud-entry-meta')).toMatch(/ · \d+ KB$/);
      expect(await app.session.findAll('[data-testid="cloud-error"]')).toHaveLength(0);

      // Restored into a folder of the user's choosing, then opened there.
      const parent = join(home.path, "restored");
      mkdirSync(parent);
      await app.answerDialog(parent);
      await app.click('[data-testid="cloud-restore"]');
      const [restored] = await until("the restored folder", async () => {
        const made = readdirSync(parent);
        return made.length === 1 && (await app.session.findAll('[data-testid="cloud-backups-overlay"]')).length === 0
          ? made
          : undefined;
      }, CLOUD_MS);
      await app.waitForText('[data-testid="workspace-name"]', restored!);
      await app.waitForText('[data-testid="tree-title"]', EDITOR_PAGES[0]!.title);
      const remembered = () => app.session.execute<string | null>('return localStorage.getItem("fv2:workspace")');
      expect(await remembered()).toBe(join(parent, restored!));

      // The next start opens it again.
      await app.reload();
      await app.waitForText('[data-testid="workspace-name"]', restored!);

      await app.click('[data-testid="topbar-file"]');
      await app.click('[data-testid="file-cloud-backups"]');
      await app.waitForText('[data-testid="cloud-entry"] .fv-cloud-entry-name', "My Notes", CLOUD_MS);
      await app.click('[data-testid="cloud-delete"]');
      expect(await app.text('[role="alertdialog"]')).toContain('Permanently delete the backup "My Notes"');
      await app.click('[data-testid="confirm-button"]');
      await app.waitForText('[data-testid="cloud-empty"]', "No backups yet.", CLOUD_MS);
    } catch (error) {
      const dialog = await app.session
        .execute<string>('return document.querySelector("[role=dialog]")?.textContent ?? "(no dialog)"')
        .catch(() => "(unreadable)");
      throw new Error(`${String(error)}\n--- dialog: ${dialog}\n--- cloud lab:\n${lab.log().slice(-2000)}`);
    } finally {
      await app.quit();
    }
  }, 4 * CLOUD_MS);
});
