import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { MarkdownOptionsRequest } from "../editor/markdown/MarkdownOptionsDialog";
import { DEFAULT_SETTINGS, type Settings } from "../foundations/settings";
import { setCurrentLanguage } from "../foundations/translate";
import { markdownActions } from "./markdownActions";
import { ShellController } from "./ShellController";
import { startWorkspaceHost, type WorkspaceHost } from "./testing/workspaceHost";
import type { PageNode } from "./tree";

let host: WorkspaceHost;
beforeAll(async () => {
  host = await startWorkspaceHost();
});
afterAll(() => host.close());

let shell: ShellController;
let asked: MarkdownOptionsRequest[];
let settings: Settings;
beforeEach(async () => {
  host.reset();
  localStorage.clear();
  host.visit();
  setCurrentLanguage("en");
  shell = new ShellController();
  asked = [];
  settings = { ...DEFAULT_SETTINGS, mdImportMapping: "split", mdSplitLevel: 1 };
  host.add("/ws/notes", { version: 1, pages: [{ id: "p", title: "P", kind: "page", children: [] }] });
  await shell.switchWorkspace("/ws/notes");
  await shell.whenSaved(); // the index check that follows every open
  host.requests.length = 0;
});

const actions = () =>
  markdownActions(
    shell,
    () => settings,
    (request) => asked.push(request),
  );
const sent = () => host.requests.map((request) => request.command).filter((command) => command !== "read_page");

describe("importing a document into the tree", () => {
  it("writes the manifest once, then every page in order, then opens the first root", async () => {
    await actions().importMarkdown("# A\n\nalpha\n\n## A1\n\n# B", "notes", "p");
    expect(sent()).toEqual(["save_manifest_if_unchanged", "save_page", "save_page", "save_page"]);
    const [parent] = shell.state.manifest!.pages;
    expect(parent!.children.map((node: PageNode) => node.title)).toEqual(["A", "B"]);
    const saves = host.requests.filter((request) => request.command === "save_page").map((request) => request.args.title);
    expect(saves).toEqual(["A", "A1", "B"]);
    expect(shell.state.selectedId).toBe(parent!.children[0]!.id);
  });

  it("asks when the setting says so, and a cancelled dialog writes nothing", async () => {
    settings = { ...settings, mdImportMapping: "ask" };
    const running = actions().importMarkdown("# A", "notes", null);
    await Promise.resolve();
    expect(asked).toMatchObject([{ kind: "import", title: "notes" }]);
    (asked[0]!.resolve as (answer: null) => void)(null);
    await running;
    expect(sent()).toEqual([]);
  });

  it("stops before any page when the manifest cannot be written, and shows why", async () => {
    host.before.set("save_manifest_if_unchanged", () => ({ error: "disk full" }));
    await actions().importMarkdown("# A", "notes", null);
    expect(sent()).toEqual(["save_manifest_if_unchanged"]);
    expect(shell.state.error).toBe("disk full");
  });

  it("shows a conversion failure in the error bar and writes nothing", async () => {
    await actions().importDocx(new TextEncoder().encode("not a zip"), "Letter", null);
    expect(sent()).toEqual([]);
    expect(shell.state.error).not.toBeNull();
  });
});
