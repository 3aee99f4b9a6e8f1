import { beforeEach, describe, expect, it } from "vitest";
import { classifyDroppedFile, dropFiles } from "./droppedFiles";
import {
  forgetRecentWorkspace,
  lastSegment,
  readRecentWorkspaces,
  readViewState,
  recordRecentWorkspace,
  RECENT_KEY,
  VIEW_STATE_PREFIX,
} from "./recentWorkspaces";
import { resizedWidth } from "./Sidebar";

beforeEach(() => localStorage.clear());

describe("files dropped from the system", () => {
  it.each([
    ["Notes.MD", { kind: "markdown", title: "Notes" }],
    ["plan.markdown", { kind: "markdown", title: "plan" }],
    ["Report.DOCX", { kind: "docx", title: "Report" }],
    ["scan.pdf", { kind: "pdf", title: "scan" }],
    ["archive.md.zip", undefined],
    ["notes.txt", undefined],
    ["md", undefined],
  ])("%s", (name, expected) => {
    expect(classifyDroppedFile(name)).toEqual(expected);
  });

  it("hands the files over one after the other, in order, and skips the rest", async () => {
    const calls: string[] = [];
    const files = [
      new File(["# A"], "a.md"),
      new File(["x"], "skip.txt"),
      new File([new Uint8Array([1, 2])], "b.docx"),
      new File([new Uint8Array([3])], "c.pdf"),
    ];
    await dropFiles(files, "parent", {
      onImportMarkdown: async (text, title, parent) => void calls.push(`md ${title} ${text} ${parent}`),
      onImportDocx: async (bytes, title) => void calls.push(`docx ${title} ${bytes.length}`),
      onImportPdf: async (bytes, title) => void calls.push(`pdf ${title} ${bytes.length}`),
    });
    expect(calls).toEqual(["md a # A parent", "docx b 2", "pdf c 1"]);
  });
});

describe("resizing the sidebar", () => {
  it.each([
    [272, 0, 100, 1, 372],
    [300, 0, 100, 1.25, 380],
    [300, 500, 0, 1, 232],
    [300, 0, 900, 0.8, 480],
    [272, 10, 11, 1.6, 273],
  ])("from %i px, pointer %i → %i at zoom %f gives %i px", (width, from, to, zoom, expected) => {
    expect(resizedWidth(width, from, to, zoom)).toBe(expected);
  });
});

describe("recent workspaces and view state", () => {
  it("reads only well-formed entries, newest first, and an unreadable list as empty", () => {
    localStorage.setItem(
      RECENT_KEY,
      JSON.stringify([{ path: "/a", name: "a", lastOpened: 1 }, { path: 5 }, null, { path: "/b", name: "b", lastOpened: 9 }]),
    );
    expect(readRecentWorkspaces().map((entry) => entry.path)).toEqual(["/b", "/a"]);
    localStorage.setItem(RECENT_KEY, "{nope");
    expect(readRecentWorkspaces()).toEqual([]);
  });

  it("moves a reopened workspace to the top without duplicating it, and forgets one", () => {
    recordRecentWorkspace("/w/one", 1);
    recordRecentWorkspace("/w/two/", 2);
    expect(recordRecentWorkspace("/w/one", 3)).toEqual([
      { path: "/w/one", name: "one", lastOpened: 3 },
      { path: "/w/two/", name: "two", lastOpened: 2 },
    ]);
    expect(forgetRecentWorkspace("/w/one").map((entry) => entry.path)).toEqual(["/w/two/"]);
  });

  it.each([
    ["missing", null, { selectedId: null, collapsed: [] }],
    ["malformed", "{", { selectedId: null, collapsed: [] }],
    ["with a collapsed set that is no list", '{"selectedId":"p","collapsed":"x"}', { selectedId: "p", collapsed: [] }],
    ["whole", '{"selectedId":"p","collapsed":["a",3,"b"]}', { selectedId: "p", collapsed: ["a", "b"] }],
  ])("reads a %s view state", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(VIEW_STATE_PREFIX + "/w", stored);
    expect(readViewState("/w")).toEqual(expected);
  });

  it.each([
    ["/home/ana/Notes", "Notes"],
    ["C:\\Users\\ana\\Notes\\", "Notes"],
    ["/", "/"],
  ])("names %s %s", (path, name) => {
    expect(lastSegment(path)).toBe(name);
  });
});
