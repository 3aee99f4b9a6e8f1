// The page history around the bin, the settings and the workspace archive, as
// a user meets it: a page deleted for good comes back from "Recently deleted",
// the History settings speak German, and an export can take the history along.

import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { openWorkspace, page, paragraph, scratchWorkspaces } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("history");
const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
const row = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;

/** The entry names of a ZIP archive, read from its central directory. */
function zipEntries(file: string): string[] {
  const zip = readFileSync(file);
  let end = zip.length - 22;
  while (end >= 0 && zip.readUInt32LE(end) !== 0x06054b50) end--;
  if (end < 0) throw new Error(`${file} has no ZIP end record`);
  const count = zip.readUInt16LE(end + 10);
  const names: string[] = [];
  for (let at = zip.readUInt32LE(end + 16), i = 0; i < count; i++) {
    if (zip.readUInt32LE(at) !== 0x02014b50) throw new Error(`${file}: bad central directory entry ${i}`);
    const nameLength = zip.readUInt16LE(at + 28);
    const extra = zip.readUInt16LE(at + 30);
    const comment = zip.readUInt16LE(at + 32);
    names.push(zip.toString("utf8", at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extra + comment;
  }
  return names;
}

/** Row actions show while the pointer is over the row: move there, then click. */
async function hoverAndClick(app: App, rowCss: string, buttonCss: string) {
  const target = await app.element(rowCss);
  await app.session.execute(`arguments[0].scrollIntoView({ block: "center" })`, target);
  await app.session.actions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      // Away first: a row drawn where the pointer already rests is not hovered until it moves.
      actions: [
        { type: "pointerMove", origin: "viewport", x: 1, y: 1, duration: 0 },
        { type: "pointerMove", origin: target, x: 0, y: 0, duration: 0 },
      ],
    },
  ]);
  await app.click(`${rowCss} ${buttonCss}`);
}

const pageText = (app: App) =>
  app.session.execute<string>(
    `const wrap = document.querySelector('.editor-wrap');
     return wrap ? wrap.innerText : "";`,
  );

describe(`page history around the bin (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("deletes a page for good, finds it under Recently deleted and restores it with its text", async () => {
    const dir = workspaces.write([page("keep", [], { title: "Keep" })], { keep: [], old: [paragraph("the plans we dropped")] });
    const binned = { ...manifest(dir), trash: [{ node: page("old", [], { title: "Old plans" }), parentId: null, index: 0, deletedAt: 1 }] };
    writeFileSync(join(dir, "manifest.json"), JSON.stringify(binned, null, 2));
    await openWorkspace(app, dir);

    await app.click('[data-testid="bin-toggle"]');
    await hoverAndClick(app, '[data-testid="bin-row"][data-id="old"]', '[data-testid="bin-delete"]');
    await app.waitForText(".fv-confirm-option", "Also delete its history");
    await app.click('[data-testid="confirm-button"]');
    await until("the page file gone", async () => !existsSync(join(dir, "pages", "old.json")));
    // Read from the page: the row may sit below the fold of the sidebar's scroll area until scrolled to.
    const listed = () =>
      app.session.execute<string>(`return document.querySelector('[data-testid="recently-deleted-row"][data-id="old"]')?.textContent ?? ""`);
    await until("the page under Recently deleted", async () => (await listed()) === "Old plans");
    expect(manifest(dir).trash ?? []).toEqual([]);

    await hoverAndClick(app, '[data-testid="recently-deleted-row"][data-id="old"]', '[data-testid="recently-deleted-restore"]');
    await app.element(`${row("old")}[aria-selected="true"]`);
    await until("its text back in the editor", async () => (await pageText(app)).includes("the plans we dropped"));
    await until("the page at the top level on disk", async () => manifest(dir).pages.map((node: { id: string }) => node.id).join() === "keep,old");
    expect(readFileSync(join(dir, "pages", "old.json"), "utf8")).toContain("the plans we dropped");
  });

  it("exports with Include page history ticked as an archive that holds the history file", async () => {
    const dir = workspaces.write([page("a")], { a: [paragraph("words")] }, "Handbook");
    await openWorkspace(app, dir);
    // The history is opened shortly after the workspace.
    await until("the history file", async () => existsSync(join(dir, ".fvhistory.db")));
    const zip = join(workspaces.folder(), "Handbook.zip");
    await app.answerDialog(zip);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-export-workspace"]');
    await app.click('[data-testid="export-include-history"]');
    await app.click('[data-testid="export-workspace-confirm"]');
    await until("the archive", async () => existsSync(zip) && statSync(zip).size > 0 && zipEntries(zip).includes("manifest.json"));
    expect(zipEntries(zip)).toContain(".fvhistory.db");
    expect(zipEntries(zip)).not.toContain(".fvindex.db");
  });

  it("shows the History settings in German", async () => {
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-settings"]');
    await app.click('[data-testid="setting-language-de"]');
    await app.waitForText('[data-testid="settings-tab-history"]', "Verlauf");
    await app.click('[data-testid="settings-tab-history"]');
    await app.waitForText('[data-testid="history-settings"] h3', "Seitenverlauf");
    await app.waitForText('[data-testid="history-clear"]', "Verlauf löschen…");
    await app.waitForText('[data-testid="history-usage"]', /Versionen?$|^Leer$/);
    const labels = await app.text('[data-testid="history-settings"]');
    expect(labels).toContain("Versionen aufbewahren für");
    expect(labels).toContain("Größenlimit");
    expect(labels).toContain("Seitenverlauf in Cloud-Sicherungen aufnehmen");
    await app.click('[data-testid="settings-tab-appearance"]');
    await app.click('[data-testid="setting-language-en"]');
    await app.click('[data-testid="settings-done"]');
  });
});
