// The page history on the save path, with the loopback host: which versions a save takes, in
// which order with the page file, and that no failure of the history stops a save.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../editor/document";
import { saveSettings, DEFAULT_SETTINGS } from "../../foundations/settings";
import { setCurrentLanguage } from "../../foundations/translate";
import { ShellController } from "../ShellController";
import { page, paragraph } from "../testing/pageTree";
import { startWorkspaceHost, type WorkspaceHost } from "../testing/workspaceHost";

let host: WorkspaceHost;
beforeAll(async () => {
  host = await startWorkspaceHost();
});
afterAll(() => host.close());

let shell: ShellController;
beforeEach(() => {
  host.reset();
  localStorage.clear();
  host.visit();
  setCurrentLanguage("en");
  shell = new ShellController();
  // Only the clock is faked: the host here reads the same clock, as the real one reads the system's.
  vi.useFakeTimers({ toFake: ["Date"] });
});
afterEach(() => vi.useRealTimers());

const WS = "/ws/notes";
const MIN = 60_000;
const doc = (text: string) => [paragraph(text, { id: "p" })] as Block[];
const reasons = () => host.history.of(WS, "a").map((version) => version.reason);
const contents = () => host.history.of(WS, "a").map((version) => `[${version.blocks.join(",")}]`);
const order = () => host.requests.map((request) => request.command).filter((command) => command === "save_page" || command === "history_add");

async function openA(stored = doc("original")) {
  host.add(WS, { version: 1, pages: [page("a", [], { icon: "📘", tags: ["work"] }), page("b")] }, { a: JSON.stringify(stored), b: "[]" });
  await shell.switchWorkspace(WS);
  await shell.openPage("a");
  return saved(shell.saverFor(WS, "a"));
}

/** A save, and the versions it asked for, which are written behind it. */
function saved(save: (document: Block[]) => Promise<void>) {
  return async (document: Block[]) => {
    await save(document);
    await shell.whenSaved();
  };
}

/** Moves the clock on. */
const age = (ms: number) => vi.setSystemTime(Date.now() + ms);

describe("versions taken on save", () => {
  it("keeps the page as loaded before the first save writes over it, then nothing until the interval passes", async () => {
    const save = await openA();
    await save(doc("first edit"));
    expect(reasons()).toEqual(["before-edit"]);
    expect(contents()).toEqual([JSON.stringify(doc("original"))]);
    // The original goes in before the file is written.
    expect(order()).toEqual(["history_add", "save_page"]);
    const version = host.history.of(WS, "a")[0]!;
    expect(version.title).toBe("A");
    expect(JSON.parse(version.node)).toEqual({ id: "a", title: "A", kind: "page", icon: "📘", tags: ["work"] });

    await save(doc("second edit"));
    expect(reasons()).toEqual(["before-edit"]);
    age(11 * MIN);
    await save(doc("third edit"));
    expect(reasons()).toEqual(["before-edit", "edit"]);
    expect(contents()[1]).toBe(JSON.stringify(doc("third edit")));
    // An edit follows the write it records.
    expect(order().slice(-2)).toEqual(["save_page", "history_add"]);
  });

  it("follows the interval setting", async () => {
    saveSettings({ ...DEFAULT_SETTINGS, historyIntervalMinutes: 30 });
    const save = await openA();
    await save(doc("one"));
    age(20 * MIN);
    await save(doc("two"));
    expect(reasons()).toEqual(["before-edit"]);
    age(11 * MIN);
    await save(doc("three"));
    expect(reasons()).toEqual(["before-edit", "edit"]);
  });

  it("keeps the page as opened again after a day without versions, and not after an hour", async () => {
    let save = await openA();
    await save(doc("monday"));
    age(60 * MIN);
    await shell.openPage("b");
    await shell.openPage("a");
    save = saved(shell.saverFor(WS, "a"));
    await save(doc("an hour later"));
    // An hour: an edit, not the original again.
    expect(reasons()).toEqual(["before-edit", "edit"]);
    await save(doc("later that day"));
    age(25 * 60 * MIN);
    await shell.openPage("b");
    await shell.openPage("a");
    await saved(shell.saverFor(WS, "a"))(doc("tuesday"));
    expect(reasons()).toEqual(["before-edit", "edit", "before-edit"]);
    expect(contents()[2]).toBe(JSON.stringify(doc("later that day")));
  });

  it("takes the newest version's time from the list asked for when the page opens", async () => {
    host.add(WS, { version: 1, pages: [page("a")] }, { a: JSON.stringify(doc("kept")) });
    host.history.versions.push({ ...fakeVersion(), at: Date.now() - 2 * MIN });
    await shell.switchWorkspace(WS);
    await shell.openPage("a");
    await saved(shell.saverFor(WS, "a"))(doc("typed"));
    // A version two minutes old: neither the original again nor an edit.
    expect(host.requests.filter((request) => request.command === "history_add")).toEqual([]);
    expect(host.requests.filter((request) => request.command === "history_list").length).toBeGreaterThan(0);
  });

  it("goes on saving when the history fails, and says so once", async () => {
    host.before.set("history_add", () => ({ error: "database disk image is malformed" }));
    const save = await openA();
    await save(doc("one"));
    expect(shell.state.error).toBe("Page history is unavailable: database disk image is malformed");
    shell.clearError();
    age(11 * MIN);
    await save(doc("two"));
    await save(doc("three"));
    expect(shell.state.error).toBeNull();
    expect(host.workspaces.get(WS)!.pages.get("a")).toBe(JSON.stringify(doc("three")));
  });

  it("says it in German in a German interface", async () => {
    setCurrentLanguage("de");
    host.before.set("history_list", () => ({ error: "unable to open database file" }));
    await openA();
    await shell.whenSaved();
    await new Promise((done) => setTimeout(done, 20));
    expect(shell.state.error).toBe("Seitenverlauf ist nicht verfügbar: unable to open database file");
  });
});

function fakeVersion() {
  return {
    id: "f00dfeedf00dfeed-99",
    at: 0,
    reason: "edit",
    name: null,
    bytes: 10,
    title: "A",
    page: "a",
    blocks: doc("kept").map((block) => JSON.stringify(block)),
    node: "{}",
    path: WS,
  };
}
