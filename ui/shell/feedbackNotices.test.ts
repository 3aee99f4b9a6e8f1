import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostAnswer } from "../foundations/testing/loopbackHost";
import { currentNotices, dismissNotice, type Notice } from "../foundations/Notices";
import { DEFAULT_SETTINGS, type Settings } from "../foundations/settings";
import { setCurrentLanguage } from "../foundations/translate";
import { markdownActions } from "./markdownActions";
import { ShellController } from "./ShellController";
import { deferred, startWorkspaceHost, type WorkspaceHost } from "./testing/workspaceHost";
import type { Manifest } from "./tree";

// The notices the shell gives after exports, moves to the bin and imports,
// against the loopback host; the file reads and writes of imports and exports
// answer from a small table of files.

let host: WorkspaceHost;
const files = new Map<string, string>();
let readGate: Promise<void> = Promise.resolve();
let showAnswer: HostAnswer = { json: null };
const fileRead = (args: Record<string, unknown>): Promise<HostAnswer> =>
  readGate.then(() => {
    const text = files.get(String(args.path));
    return text === undefined ? { error: "No such file or directory" } : { json: text };
  });
beforeAll(async () => {
  host = await startWorkspaceHost({
    show_in_folder: () => showAnswer,
    write_text_file: (args) => {
      files.set(String(args.dest), String(args.content));
      return { json: null };
    },
    export_tree: () => ({ json: null }),
    read_text_file: fileRead,
  });
});
afterAll(() => host.close());

const MANIFEST: Manifest = {
  version: 1,
  pages: [
    { id: "a", title: "Alpha", kind: "page", children: [] },
    { id: "b", title: "Beta", kind: "page", children: [{ id: "b1", title: "Beta one", kind: "page", children: [] }] },
    { id: "c", title: "", kind: "page", children: [] },
  ],
} as Manifest;

let shell: ShellController;
let settings: Settings;
beforeEach(async () => {
  host.reset();
  files.clear();
  readGate = Promise.resolve();
  showAnswer = { json: null };
  localStorage.clear();
  host.visit();
  setCurrentLanguage("en");
  shell = new ShellController();
  settings = { ...DEFAULT_SETTINGS, mdImportMapping: "split", mdSplitLevel: 1, mdExportLayout: "folder" };
  host.add("/ws/notes", MANIFEST, { a: "[]", b: "[]", b1: "[]", c: "[]" });
  host.add("/ws/other", { version: 1, pages: [] } as Manifest);
  await shell.switchWorkspace("/ws/notes");
  await shell.whenSaved();
  host.requests.length = 0;
});
afterEach(() => {
  for (const notice of currentNotices()) dismissNotice(notice.id);
});

const actions = () =>
  markdownActions(
    shell,
    () => settings,
    () => {},
  );
const notices = () => currentNotices().map((notice) => notice.message);
const only = (): Notice => {
  expect(currentNotices()).toHaveLength(1);
  return currentNotices()[0]!;
};
const sentTo = (command: string) => host.requests.filter((request) => request.command === command).map((request) => request.args);
const topTitles = () => shell.state.manifest!.pages.map((node) => node.title);

describe("after an export", () => {
  it.each([
    ["the workspace as .zip", "/out/notes.zip", () => shell.exportWorkspace()],
    ["a page as Markdown", "/out/Alpha.md", () => actions().exportMarkdown(MANIFEST.pages[0]!)],
    ["a page tree into a folder", "/out/tree", () => actions().exportMarkdown(MANIFEST.pages[1]!)],
  ])("of %s, the notice names where it went and shows that in the file manager", async (_what, dest, run) => {
    host.dialogAnswers.push({ json: dest });
    await run();
    const notice = only();
    expect(notice.message).toBe(`Exported to ${dest}`);
    expect(notice.action?.label).toBe("Show in folder");
    notice.action!.run();
    await vi.waitFor(() => expect(sentTo("show_in_folder")).toEqual([{ path: dest }]));
  });

  it("that failed, or whose dialog was dismissed, there is no notice", async () => {
    host.before.set("export_workspace", () => ({ error: "No space left on device" }));
    host.dialogAnswers.push({ json: "/out/notes.zip" });
    await shell.exportWorkspace();
    await shell.exportWorkspace(); // no answer queued: the dialog is dismissed
    expect(shell.state.error).toBe("No space left on device");
    expect(notices()).toEqual([]);
  });

  it("a file manager that cannot show the file says so in the error bar", async () => {
    host.dialogAnswers.push({ json: "/out/notes.zip" });
    await shell.exportWorkspace();
    showAnswer = { error: "No such file or directory" };
    only().action!.run();
    await vi.waitFor(() => expect(shell.state.error).toBe("No such file or directory"));
  });
});

describe("after a move to the bin", () => {
  it("Undo puts the page back where it was and reopens it when it was open", async () => {
    await shell.openPage("b");
    await shell.moveToBin("b");
    expect(topTitles()).toEqual(["Alpha", ""]);
    expect(shell.state.selectedId).toBeNull();
    const notice = only();
    expect(notice.message).toBe('Moved "Beta" to the bin');
    notice.action!.run();
    await vi.waitFor(() => expect(shell.state.selectedId).toBe("b"));
    await shell.whenSaved();
    expect(topTitles()).toEqual(["Alpha", "Beta", ""]);
    expect(shell.state.manifest!.pages[1]!.children.map((node) => node.id)).toEqual(["b1"]);
    expect(shell.state.manifest!.trash ?? []).toEqual([]);
    expect(host.workspaces.get("/ws/notes")!.manifest.pages.map((node) => node.id)).toEqual(["a", "b", "c"]);
  });

  it("Undo leaves the open page alone when the moved one was not open, and names an untitled page", async () => {
    await shell.openPage("a");
    await shell.moveToBin("c");
    expect(only().message).toBe('Moved "Untitled" to the bin');
    only().action!.run();
    await vi.waitFor(() => expect(topTitles()).toEqual(["Alpha", "Beta", ""]));
    expect(shell.state.selectedId).toBe("a");
  });

  it("Undo does nothing once another workspace is open", async () => {
    await shell.moveToBin("a");
    const undo = only().action!;
    await shell.switchWorkspace("/ws/other");
    undo.run();
    await shell.whenSaved();
    expect(host.workspaces.get("/ws/other")!.manifest.pages).toEqual([]);
    expect(host.workspaces.get("/ws/notes")!.manifest.trash?.map((entry) => entry.node.id)).toEqual(["a"]);
  });
});

describe("after an import", () => {
  it.each([
    ["one page", "# Only\n\ntext", 'Imported "notes"'],
    ["a split into pages", "# One\n\n# Two\n\n# Three", 'Imported "notes" as 3 pages'],
  ])("of %s, the notice names what came in", async (_what, text, message) => {
    await actions().importMarkdown(text, "notes", null);
    expect(notices()).toEqual([message]);
  });

  it.each([
    ["a file that cannot be read", () => actions().importFile(), 'Could not import "gone.md": No such file or directory'],
    [
      "a .docx that cannot be converted",
      () => actions().importDocx(new TextEncoder().encode("not a zip"), "Letter", null),
      /^Could not import "Letter": .+/,
    ],
  ])("that fails (%s), the notice names the file and the reason, and nothing is written", async (_what, run, message) => {
    host.dialogAnswers.push({ json: "/in/gone.md" });
    await run();
    expect(notices()).toEqual([expect.stringMatching(message)]);
    expect(shell.state.error).not.toBeNull();
    expect(sentTo("save_manifest_if_unchanged")).toEqual([]);
  });

  it("that is cancelled while the file is read, nothing is written and nothing is opened", async () => {
    files.set("/in/big.md", "# Big\n\ntext");
    const gate = deferred();
    readGate = gate.promise;
    host.dialogAnswers.push({ json: "/in/big.md" });
    const running = actions().importFile();
    await vi.waitFor(() => expect(currentNotices()[0]?.onCancel).toBeTypeOf("function"), { timeout: 10_000 });
    expect(notices()).toEqual(['Importing "big.md"…']);
    currentNotices()[0]!.onCancel!();
    await running;
    gate.resolve();
    await shell.whenSaved();
    expect(notices()).toEqual(['Import of "big.md" cancelled']);
    expect(sentTo("save_manifest_if_unchanged")).toEqual([]);
    expect(sentTo("save_page")).toEqual([]);
    expect(topTitles()).toEqual(["Alpha", "Beta", ""]);
    expect(shell.state.error).toBeNull();
  });
});
