// Rough edges a new user meets in the real app: the German interface in a monospace font,
// a build without a cloud account, and the small things of the tree and the page.

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { sleep, until } from "../harness/processes";
import { openPage, openWorkspace, page, paragraph, scratchWorkspaces, storedPage, treeRow } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("first");
const manifestOf = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));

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

  it("draws a quote in the text colour, not the placeholders' grey", async () => {
    const quote = { id: "q1", type: "quote", props: {}, content: [{ type: "text", text: "Quoted words", styles: {} }], children: [] };
    const dir = workspaces.write([page("q", [], { title: "Quotes" })], { q: [paragraph("Plain words", "p1"), quote] });
    await openWorkspace(app, dir);
    await openPage(app, "q");
    const colours = await app.session.execute<{ quote: string; text: string }>(
      `const quote = document.querySelector('[data-content-type="quote"] blockquote');
       const text = document.querySelector('[data-content-type="paragraph"] .bn-inline-content');
       return { quote: getComputedStyle(quote).color, text: getComputedStyle(text).color };`,
    );
    expect(colours.quote).toBe(colours.text);
  });

  it("draws the diagrams a page opens with nearest first, so one at the top does not wait behind those further down", async () => {
    const flow = (n: number) => `flowchart TD\n  A${n}[Start ${n}] --> B${n}{Check}\n  B${n} -->|Yes| C${n}[Done]\n  B${n} -->|No| D${n}[Again]`;
    const diagrams = Array.from({ length: 16 }, (_, n) => ({ id: `g${String(n).padStart(2, "0")}`, type: "diagram", props: { source: flow(n) }, children: [] }));
    const dir = workspaces.write([page("d", [], { title: "Diagrams" }), page("e", [], { title: "Empty" })], { d: [paragraph("Intro", "p0"), ...diagrams], e: [] });
    await openWorkspace(app, dir);
    // Watched from before the click, in the page: which diagrams show when the page comes up, and
    // each diagram's first picture, in the order they come.
    const { order, visible } = await app.session.executeAsync<{ order: string[]; visible: string[] }>(
      `const done = arguments[arguments.length - 1];
       const order = [];
       let visible = null;
       const started = performance.now();
       document.querySelector('[data-testid="tree-row"][data-id="d"]').click();
       const poll = () => {
         const blocks = [...document.querySelectorAll('.bn-block-outer[data-id^="g"]')];
         if (visible === null && blocks.length === 16) {
           const view = document.querySelector('.fv-main-scroll').getBoundingClientRect();
           visible = blocks.filter((block) => { const box = block.getBoundingClientRect(); return box.bottom > view.top && box.top < view.bottom; }).map((block) => block.dataset.id);
         }
         for (const block of blocks) {
           if (!order.includes(block.dataset.id) && block.querySelector('.fv-visual-svg svg')) order.push(block.dataset.id);
         }
         if (order.length === 16 || performance.now() - started > 20000) done({ order, visible: visible ?? [] });
         else setTimeout(poll, 10);
       };
       poll();`,
    );
    expect(order).toHaveLength(16);
    expect(visible[0]).toBe("g00");
    expect(visible.length).toBeLessThan(16);
    expect(order.slice(0, visible.length).sort()).toEqual([...visible].sort());
    expect(order[0]).toBe("g00");
  });

  it("renames a page that begins with a heading, heading included, so typing on keeps the new name", async () => {
    const heading = { id: "h1", type: "heading", props: { level: 1 }, content: [{ type: "text", text: "Old name", styles: {} }], children: [] };
    const dir = workspaces.write([page("r", [], { title: "Old name" })], { r: [heading, paragraph("body", "p1")] });
    await openWorkspace(app, dir);
    await openPage(app, "r");
    const row = await app.element(treeRow("r"));
    await app.session.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: row, x: 0, y: 0, duration: 0 }] }]);
    await app.click(`${treeRow("r")} [data-testid="row-rename"]`);
    await app.element('[data-testid="rename-field"]');
    await app.typeKeys("plans\uE007");
    await app.waitForText('[data-id="h1"] .bn-inline-content', "plans");
    // A keystroke in the page saves it again, and the name stays.
    await app.click('[data-id="p1"] .bn-inline-content');
    await app.typeKeys("\uE010", "!");
    await until("the page saved with the typed key", () => JSON.stringify(storedPage(dir, "r") ?? "").includes("body!"));
    expect(manifestOf(dir).pages[0].title).toBe("plans");
    expect(await app.session.execute(`return document.querySelector(arguments[0]).textContent`, `${treeRow("r")} [data-testid="tree-title"]`)).toBe("plans");
    expect((storedPage<{ content: { text: string }[] }[]>(dir, "r") ?? [])[0]?.content[0]?.text).toBe("plans");
  });

  it("shows no row's actions on a row that moved away from under the resting pointer", async () => {
    const dir = workspaces.write([page("a", [], { title: "Alpha" }), page("b", [], { title: "Beta" })], { a: [paragraph("A", "pa")], b: [] });
    await openWorkspace(app, dir);
    await openPage(app, "a");
    const shownActions = () =>
      app.session.execute<string[]>(
        `return [...document.querySelectorAll('[data-testid="tree-row"]')]
           .filter((row) => getComputedStyle(row.querySelector('.fv-row-actions')).display !== "none")
           .map((row) => row.dataset.id);`,
      );
    const rowB = await app.element(treeRow("b"));
    await app.session.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: rowB, x: 0, y: 0, duration: 0 }] }]);
    await until("Beta's actions under the pointer", async () => ((await shownActions()).join() === "b" ? true : undefined));
    // A new page right after Alpha pushes Beta down; the pointer stays where it was.
    await app.session.actions([
      { type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "n" }, { type: "keyUp", value: "n" }, { type: "keyUp", value: "\uE009" }] },
    ]);
    await until("the new page in the tree", async () => ((await app.session.findAll('[data-testid="tree-row"]')).length === 3 ? true : undefined));
    await sleep(300);
    expect(await shownActions()).not.toContain("b");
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
