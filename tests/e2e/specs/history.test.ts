// Page history in the real app: versions taken as the user types, one more once the interval
// has passed, the read-only preview, restoring and undoing it, and the panel in German. The
// history file is aged from here with the sqlite3 tool; the app only ever reads its own clock.

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { openWorkspace, treeRow } from "../harness/workspacePages";
import { CONTROL, editorPage, text } from "./editorPage";

const ARROW_DOWN = "\uE015";
const END_KEY = "\uE010";

let app: App;
const { openEditor, openPage, keys, chord, caretAtEnd, savedDoc, pageText, workspace } = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});
afterAll(async () => {
  await app?.quit();
});

const sql = (statement: string) => execFileSync("sqlite3", [join(workspace(), ".fvhistory.db"), statement], { encoding: "utf8" }).trim();
const reasons = (page: string) =>
  sql(`SELECT reason FROM versions WHERE page = '${page}' ORDER BY at, id`)
    .split("\n")
    .filter((line) => line !== "");
const untilReasons = (page: string, expected: string[]) =>
  until(`the versions ${expected.join(", ")}`, async () => (JSON.stringify(reasons(page)) === JSON.stringify(expected) ? true : undefined));
/** Makes every version of the workspace that much older, as if the time had passed. */
const backdate = (minutes: number) => sql(`UPDATE versions SET at = at - ${minutes * 60_000}`);

async function openHistory(page: string) {
  await app.rightClick(await app.element(treeRow(page)));
  await app.click('[data-testid="menu-page-history"]');
  await app.element('[data-testid="history-row"]');
}

const rowTexts = (testId: string) =>
  app.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid="${testId}"]')].map((row) => row.textContent)`);

describe(`page history (${engine})`, () => {
  it("keeps the page as it was when typing starts, and one more version once the interval has passed", async () => {
    await openEditor({ "page-one": [{ id: "p1", type: "paragraph", content: "Hello" }] });
    await caretAtEnd("p1");
    await keys(" world");
    await savedDoc("page-one", (doc) => text(doc[0]) === "Hello world");
    await untilReasons("page-one", ["before-edit"]);
    expect(sql(`SELECT title FROM versions WHERE page = 'page-one'`)).toBe("Project plan");

    // Within the interval: no more versions.
    await keys("!");
    await savedDoc("page-one", (doc) => text(doc[0]) === "Hello world!");
    await new Promise((done) => setTimeout(done, 300));
    expect(reasons("page-one")).toEqual(["before-edit"]);

    backdate(15);
    await openPage("page-two");
    await openPage("page-one");
    await caretAtEnd("p1");
    await keys("?");
    await savedDoc("page-one", (doc) => text(doc[0]) === "Hello world!?");
    await untilReasons("page-one", ["before-edit", "edit"]);
  });

  it("previews a version read-only, restores it as one edit, and Ctrl+Z brings the newer text back", async () => {
    await openEditor({ "page-one": [{ id: "p1", type: "paragraph", content: "Old words" }] });
    await caretAtEnd("p1");
    await keys(" and new ones");
    await savedDoc("page-one", (doc) => text(doc[0]) === "Old words and new ones");
    await untilReasons("page-one", ["before-edit"]);

    await openHistory("page-one");
    expect(await rowTexts("history-row-reason")).toEqual(["Before editing"]);
    expect((await rowTexts("history-row-time"))[0]).toMatch(/^saved \d\d:\d\d$/);
    await keys(ARROW_DOWN);
    await app.waitForText('[data-testid="history-preview"]', /Old words/);
    // Read-only: nothing in it can be edited, the editor is out of the way, and typing changes no file.
    const editable = await app.session.execute<number>(
      `return document.querySelectorAll('[data-testid="history-preview"] [contenteditable="true"], [data-testid="history-preview"] input, [data-testid="history-preview"] textarea').length`,
    );
    expect(editable).toBe(0);
    expect(await app.session.execute<boolean>(`return document.querySelector('.editor-dnd').getClientRects().length === 0`)).toBe(true);
    const before = pageText("page-one");
    await app.click('[data-testid="history-preview"]');
    await keys(END_KEY, "typed into the preview");
    await new Promise((done) => setTimeout(done, 900));
    expect(pageText("page-one")).toBe(before);

    await app.click('[data-testid="history-restore"]');
    await savedDoc("page-one", (doc) => text(doc[0]) === "Old words");
    await untilReasons("page-one", ["before-edit", "before-restore", "restored"]);
    await until("the preview to close", async () => ((await app.session.findAll('[data-testid="history-preview"]')).length === 0 ? true : undefined));
    await app.waitForText('[data-testid="page-column"] .bn-inline-content', "Old words");

    await chord(CONTROL, "z");
    await app.waitForText('[data-testid="page-column"] .bn-inline-content', "Old words and new ones");
    await savedDoc("page-one", (doc) => text(doc[0]) === "Old words and new ones");
  });

  it("shows its texts in German", async () => {
    await openEditor({ "page-one": [{ id: "p1", type: "paragraph", content: "Hallo" }] });
    await caretAtEnd("p1");
    await keys(" Welt");
    await untilReasons("page-one", ["before-edit"]);
    await app.session.execute(`localStorage.setItem("fv2:settings", JSON.stringify({ language: "de" }))`);
    try {
      await app.reload();
      await openWorkspace(app, workspace());
      await app.rightClick(await app.element(treeRow("page-one")));
      await app.waitForText('[data-testid="menu-page-history"]', "Seitenverlauf");
      await app.click('[data-testid="menu-page-history"]');
      await app.waitForText('.fv-history-title', "Seitenverlauf");
      expect(await rowTexts("history-row-reason")).toEqual(["Vor dem Bearbeiten"]);
      expect((await rowTexts("history-row-time"))[0]).toMatch(/^gespeichert um \d\d:\d\d$/);
      await keys(ARROW_DOWN);
      await app.waitForText('[data-testid="history-restore"]', "Wiederherstellen");
      await app.waitForText('[data-testid="history-restore-copy"]', "Als Kopie wiederherstellen");
      await app.waitForText('[data-testid="history-name"]', "Diese Version benennen");
    } finally {
      await app.session.execute(`localStorage.removeItem("fv2:settings")`);
    }
  });
});
