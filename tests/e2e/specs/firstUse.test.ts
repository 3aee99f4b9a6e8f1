// Rough edges a new user meets in the real app: the German interface in a monospace font,
// a build without a cloud account, and the small things of the tree and the page.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { openWorkspace, page, paragraph, scratchWorkspaces } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("first");

let app: App;
beforeAll(async () => {
  app = await App.launch();
  await app.element('[data-testid="open-workspace"]');
});
afterAll(async () => {
  await app?.quit();
});

/** Stores these settings and starts the interface again on them. */
async function useSettings(settings: Record<string, unknown>) {
  await app.session.execute(`localStorage.setItem("fv2:settings", arguments[0]);`, JSON.stringify(settings));
  await app.reload();
}

async function openSettingsTab(name: string) {
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-settings"]');
  await app.click(`[data-testid="settings-tab-${name}"]`);
}

async function closeSettings() {
  await app.click('[data-testid="settings-done"]');
  await until("the settings to close", async () => (await app.session.findAll('[data-testid="settings-dialog"]')).length === 0);
}

describe(`a new user's first steps (${engine})`, () => {
  it("keeps the sidebar's buttons inside it in German with the JetBrains font at the narrowest sidebar", async () => {
    const dir = workspaces.write([page("a", [], { title: "Alpha" })], { a: [paragraph("Hello")] });
    await useSettings({ language: "de", uiFont: "jetbrains", sidebarWidth: 232 });
    await openWorkspace(app, dir);
    await app.waitForText('[data-testid="import-menu"]', "Importieren");
    const overflow = await app.session.execute<string[]>(
      `const sidebar = document.querySelector('[data-testid="sidebar"]').getBoundingClientRect();
       return ["new-page", "new-folder", "import-menu"].flatMap((id) => {
         const button = document.querySelector('[data-testid="' + id + '"]');
         const box = button.getBoundingClientRect();
         const cut = button.scrollWidth > button.clientWidth + 1 || box.right > sidebar.right + 0.5 || box.left < sidebar.left - 0.5;
         return cut ? [id + " " + button.scrollWidth + "/" + button.clientWidth + " right " + box.right + " of " + sidebar.right] : [];
       });`,
    );
    expect(overflow).toEqual([]);
  });

  it("says in German that this build has no cloud account, in Settings and in the backups dialog, with no sign-in offered", async () => {
    await openSettingsTab("account");
    await app.waitForText('[data-testid="account-unavailable"]', /Diese Version von Folvane Docs hat kein Cloud-Konto/);
    expect(await app.session.findAll('[data-testid="sign-in"]')).toHaveLength(0);
    await app.click('[data-testid="settings-tab-about"]');
    await app.element('[data-testid="about-version"]');
    expect(await app.session.findAll('[data-testid="about-website"]')).toHaveLength(0);
    await app.click('[data-testid="settings-tab-appearance"]');
    expect(await app.text('[data-testid="setting-spellcheck-off"]')).toBe("Aus");
    await closeSettings();

    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-cloud-backups"]');
    await app.waitForText('[data-testid="cloud-unavailable"]', /Diese Version von Folvane Docs hat kein Cloud-Konto/);
    expect(await app.session.findAll('[data-testid="cloud-sign-in"]')).toHaveLength(0);
    expect(await app.session.findAll('[data-testid="cloud-error"]')).toHaveLength(0);
    await app.click('[data-testid="cloud-close"]');
    await useSettings({});
  });
});
