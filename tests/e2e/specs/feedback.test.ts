// The notices at the bottom of the window after long actions: where an export
// went (with a way to show it in the file manager), Undo after a move to the
// bin, and an import that failed naming its file.

import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { openWorkspace, page, scratchWorkspaces, type TreeNode as Node } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("notes");
const scratch = workspaces.folder();
/** A workspace of these pages, each stored empty. */
const workspace = (pages: Node[]) => workspaces.write(pages, Object.fromEntries(pages.map((node) => [node.id, []])));

const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
const row = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;

/** The notice with this text, waited for. */
const notice = (app: App, text: string | RegExp) => app.waitForText('[data-testid="notice-message"]', text);

describe(`notices (${engine})`, () => {
  let app: App;
  // Under test the host notes what it would show in the file manager, one path a line, beside
  // the dialog answers: no file manager runs here.
  const shown = () => {
    const file = join(app.home.path, "dialog-answers.shown");
    return existsSync(file) ? readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
  };

  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("after an export, names the archive in a polite live region and shows it in the file manager", async () => {
    const dir = workspace([page("a")]);
    await openWorkspace(app, dir);
    const zip = join(scratch, "Notes export.zip");
    await app.answerDialog(zip);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-export-workspace"]');
    await app.click('[data-testid="export-workspace-confirm"]');
    await notice(app, `Exported to ${zip}`);
    expect(statSync(zip).size).toBeGreaterThan(0);
    const region = await app.element('[data-testid="notices"]');
    expect(await app.session.execute<string>(`return arguments[0].getAttribute("aria-live")`, region)).toBe("polite");
    await app.click('[data-testid="notice-action"]');
    await until("the host to be asked to show the archive", () => shown().includes(zip));
    expect(shown()).toEqual([zip]);
  });

  it("after a move to the bin, Undo puts the page back where it was", async () => {
    const dir = workspace([page("a"), page("b"), page("c")]);
    await openWorkspace(app, dir);
    await app.rightClick(await app.element(row("b")));
    await app.click('[data-testid="menu-move-to-bin"]');
    await until("the bin on disk", () => manifest(dir).trash?.[0]?.node.id === "b");
    await notice(app, 'Moved "B" to the bin');
    await app.click('[data-testid="notice-action"]');
    await until("the page back in its place on disk", () => manifest(dir).pages.map((n: Node) => n.id).join() === "a,b,c");
    expect(manifest(dir).trash ?? []).toEqual([]);
    await app.element(row("b"));
  });

  it("after a failed import, names the file and the reason", async () => {
    const dir = workspace([page("a")]);
    await openWorkspace(app, dir);
    const broken = join(scratch, "Quarterly report.docx");
    writeFileSync(broken, "this is no Word document");
    await app.answerDialog(broken);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-import-file"]');
    await app.click('[data-testid="md-option-single"]');
    await notice(app, /^Could not import "Quarterly report\.docx": \S.*/);
    expect(manifest(dir).pages.map((n: Node) => n.id)).toEqual(["a"]);
  });
});
