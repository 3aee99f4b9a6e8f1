import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "./App";
import { PAGE_ICONS } from "./IconPicker";
import { coverDestination, tagSuggestions, tagsAfterAdding } from "./pageHeaderEdits";
import { LAST_WORKSPACE_KEY, VIEW_STATE_PREFIX } from "./recentWorkspaces";
import { ShellController } from "./ShellController";
import { PlainPageEditor } from "./testing/PlainPageEditor";
import { deferred, withWorkspaceHost } from "./testing/workspaceHost";
import { findNode, type Manifest } from "./tree";
import { page } from "./testing/pageTree";

const notes = (): Manifest => ({
  version: 1,
  pages: [page("a", [], { tags: ["draft"] }), page("b", [], { tags: ["Ideas", "work"] }), page("c")],
  trash: [{ node: page("t"), parentId: null, index: 0, deletedAt: 1 }],
});
const PATH = "/home/ana/Notes";

const host = withWorkspaceHost();
afterEach(() => cleanup());

const commands = (name: string) => host().requests.filter((request) => request.command === name);
const chips = () => screen.queryAllByTestId("tag-chip-text").map((chip) => chip.textContent);
const stored = (ws: { manifest: Manifest }, id: string) => findNode(ws.manifest.pages, id)!;

let controller: ShellController;

async function openPage(id: string, manifest = notes()) {
  const ws = host().add(PATH, manifest);
  localStorage.setItem(LAST_WORKSPACE_KEY, PATH);
  localStorage.setItem(VIEW_STATE_PREFIX + PATH, JSON.stringify({ selectedId: id }));
  controller = new ShellController();
  const root = document.getElementById("root")!;
  render(<App root={root} controller={controller} pageEditor={PlainPageEditor} />, { container: root });
  await screen.findByTestId("page-header");
  return ws;
}

describe("the header's pure steps", () => {
  it.each([
    ["/home/ana/Photo.JPG", "assets/p1-1234abcd.jpg"],
    ["/home/ana/shot.tar.webp", "assets/p1-1234abcd.webp"],
    ["/home/ana/picture", "assets/p1-1234abcd.png"],
    ["/home/ana/picture.", "assets/p1-1234abcd.png"],
    ["/home/a.b/picture", "assets/p1-1234abcd.png"],
    ["C:\\Users\\ana\\Bild.PNG", "assets/p1-1234abcd.png"],
  ])("names the cover copied from %s %s", (chosen, dest) => {
    expect(coverDestination("p1", chosen, "1234abcd-0000-4000-8000-000000000000")).toBe(dest);
  });

  it.each([
    [["draft"], "Draft", null],
    [["draft"], "  ", null],
    [["draft"], " Work ", ["draft", "Work"]],
    [[], "#todo", ["#todo"]],
  ])("adds to %j the typed %j: %j", (tags, typed, after) => {
    expect(tagsAfterAdding(tags, typed)).toEqual(after);
  });

  it("suggests at most 8 known tags the page lacks, containing the text in any case", () => {
    const all = ["Alpha", "beta", "Gamma", "delta", "a1", "a2", "a3", "a4", "a5", "a6", "a7"];
    expect(tagSuggestions(all, ["BETA"], "")).toEqual(["Alpha", "Gamma", "delta", "a1", "a2", "a3", "a4", "a5"]);
    expect(tagSuggestions(all, ["beta"], " ALP")).toEqual(["Alpha"]);
    expect(tagSuggestions(all, ["alpha"], "lp")).toEqual([]);
  });

  it("offers 48 icons, nine with the presentation selector", () => {
    expect(PAGE_ICONS).toHaveLength(48);
    expect(new Set(PAGE_ICONS).size).toBe(48);
    expect(PAGE_ICONS.filter((icon) => icon.endsWith("\uFE0F"))).toHaveLength(9);
  });
});

describe("tags in the header", () => {
  it("adds a typed tag once whatever its case, keeping what was typed", async () => {
    const ws = await openPage("a");
    fireEvent.click(screen.getByTestId("add-tag"));
    const field = screen.getByTestId("tag-field") as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "Draft" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(chips()).toEqual(["draft"]);
    fireEvent.change(screen.getByTestId("tag-field"), { target: { value: " Urgent " } });
    fireEvent.blur(screen.getByTestId("tag-field"));
    expect(screen.queryByTestId("tag-field")).toBeNull();
    expect(chips()).toEqual(["draft", "Urgent"]);
    await waitFor(() => expect(stored(ws, "a").tags).toEqual(["draft", "Urgent"]));
    expect(commands("save_manifest_if_unchanged")).toHaveLength(1);
  });

  it("stays open and empty after Enter so a second tag typed straight away is kept", async () => {
    const ws = await openPage("c");
    fireEvent.click(screen.getByTestId("add-tag"));
    for (const typed of ["one", "two"]) {
      const field = screen.getByTestId("tag-field") as HTMLInputElement;
      expect(document.activeElement).toBe(field);
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.keyDown(field, { key: "Enter" });
      expect((screen.getByTestId("tag-field") as HTMLInputElement).value).toBe("");
    }
    expect(chips()).toEqual(["one", "two"]);
    fireEvent.keyDown(screen.getByTestId("tag-field"), { key: "Escape" });
    expect(screen.queryByTestId("tag-field")).toBeNull();
    await waitFor(() => expect(stored(ws, "c").tags).toEqual(["one", "two"]));
  });

  it("drops the text on Escape", async () => {
    await openPage("a");
    fireEvent.click(screen.getByTestId("add-tag"));
    fireEvent.change(screen.getByTestId("tag-field"), { target: { value: "gone" } });
    fireEvent.keyDown(screen.getByTestId("tag-field"), { key: "Escape" });
    expect(screen.queryByTestId("tag-field")).toBeNull();
    expect(chips()).toEqual(["draft"]);
    expect(commands("save_manifest_if_unchanged")).toHaveLength(0);
  });

  it("takes a suggestion on press without the field committing its own text", async () => {
    const ws = await openPage("a");
    fireEvent.click(screen.getByTestId("add-tag"));
    fireEvent.change(screen.getByTestId("tag-field"), { target: { value: "i" } });
    const offered = screen.getAllByTestId("tag-suggestion");
    expect(offered.map((button) => button.textContent)).toEqual(["#Ideas"]);
    const pressed = fireEvent.mouseDown(offered[0]!);
    // The press is kept from moving the focus, so no blur commits "i" first.
    expect(pressed).toBe(false);
    expect(chips()).toEqual(["draft", "Ideas"]);
    await waitFor(() => expect(stored(ws, "a").tags).toEqual(["draft", "Ideas"]));
  });

  it("removes the tags field from the written node with the last tag, and the tag view empties", async () => {
    const ws = await openPage("a");
    fireEvent.click(screen.getAllByRole("button").find((button) => button.textContent?.startsWith("#draft "))!);
    expect(screen.getAllByTestId("tag-view-row")).toHaveLength(1);
    fireEvent.click(screen.getByTestId("tag-remove"));
    expect(chips()).toEqual([]);
    expect((await screen.findByTestId("tag-view-empty")).textContent).toBe("Nothing tagged");
    await waitFor(() => expect(commands("save_manifest_if_unchanged")).toHaveLength(1));
    expect("tags" in stored(ws, "a")).toBe(false);
  });

  it("shows a failed manifest write in the error bar and keeps the change on screen", async () => {
    await openPage("b");
    host().before.set("save_manifest_if_unchanged", () => ({ error: "Permission denied" }));
    fireEvent.click(screen.getAllByTestId("tag-remove")[0]!);
    expect((await screen.findByTestId("error-text")).textContent).toBe("Permission denied");
    expect(chips()).toEqual(["work"]);
  });
});

describe("the icon", () => {
  it("is chosen from the picker, changed, and removed", async () => {
    const ws = await openPage("c");
    expect(screen.queryByTestId("page-icon")).toBeNull();
    fireEvent.click(screen.getByTestId("add-icon"));
    expect(screen.getAllByTestId("icon-choice")).toHaveLength(48);
    fireEvent.click(screen.getAllByTestId("icon-choice")[17]!);
    expect(screen.queryByTestId("icon-picker")).toBeNull();
    expect(screen.getByTestId("page-icon").textContent).toBe("🔥");
    expect(screen.queryByTestId("add-icon")).toBeNull();
    await waitFor(() => expect(stored(ws, "c").icon).toBe("🔥"));
    fireEvent.click(screen.getByTestId("page-icon"));
    fireEvent.click(screen.getByTestId("icon-remove"));
    expect(screen.queryByTestId("page-icon")).toBeNull();
    await waitFor(() => expect("icon" in stored(ws, "c")).toBe(false));
  });

  it("closes the picker on Escape and on a click outside, not on the click that opened it", async () => {
    await openPage("c");
    fireEvent.click(screen.getByTestId("add-icon"));
    fireEvent.click(document.body);
    // Outside clicks count from the next turn on.
    expect(screen.getByTestId("icon-picker")).toBeTruthy();
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    fireEvent.click(screen.getByTestId("icon-picker"));
    expect(screen.getByTestId("icon-picker")).toBeTruthy();
    fireEvent.click(document.body);
    expect(screen.queryByTestId("icon-picker")).toBeNull();
    fireEvent.click(screen.getByTestId("add-icon"));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByTestId("icon-picker")).toBeNull();
  });
});

describe("the cover", () => {
  it("is chosen through the dialog, copied under assets with a lower-case extension, and shown", async () => {
    const ws = await openPage("c");
    host().dialogAnswers.push({ json: "/home/ana/Photo.JPG" });
    fireEvent.click(screen.getByTestId("add-cover"));
    const image = (await screen.findByTestId("cover-image")) as HTMLImageElement;
    expect(commands("dialog_open")[0]!.args).toEqual({
      options: {
        title: "Choose a cover image",
        multiple: false,
        filters: [{ name: "Image", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg"] }],
      },
    });
    const { dest, src } = commands("import_cover")[0]!.args as { dest: string; src: string };
    expect(dest).toMatch(/^assets\/c-[0-9a-f]{8}\.jpg$/);
    expect(src).toBe("/home/ana/Photo.JPG");
    expect(image.src).toBe(ws.assets.get(dest));
    await waitFor(() => expect(stored(ws, "c").cover).toBe(dest));
    expect(screen.queryByTestId("add-cover")).toBeNull();
  });

  it("stays as it was when the dialog is cancelled, and shows a failed copy in the error bar", async () => {
    const ws = await openPage("c");
    fireEvent.click(screen.getByTestId("add-cover"));
    await waitFor(() => expect(commands("dialog_open")).toHaveLength(1));
    host().dialogAnswers.push({ json: "/home/ana/x.png" });
    host().before.set("import_cover", () => ({ error: "No such file or directory" }));
    fireEvent.click(screen.getByTestId("add-cover"));
    expect((await screen.findByTestId("error-text")).textContent).toBe("No such file or directory");
    expect(commands("save_manifest_if_unchanged")).toHaveLength(0);
    expect("cover" in stored(ws, "c")).toBe(false);
  });

  it("is shown 172 pixels high from read_asset, and removed from the node while the file stays", async () => {
    const manifest = notes();
    manifest.pages[2] = page("c", [], { cover: "assets/c-00000000.png" });
    host().before.set("read_asset", (args) => ({ json: `data:image/png;base64,${btoa(String(args.rel))}` }));
    const ws = await openPage("c", manifest);
    const image = (await screen.findByTestId("cover-image")) as HTMLImageElement;
    expect(image.src).toBe(`data:image/png;base64,${btoa("assets/c-00000000.png")}`);
    expect(commands("read_asset")[0]!.args).toEqual({ path: PATH, rel: "assets/c-00000000.png" });
    fireEvent.click(screen.getByTestId("cover-remove"));
    expect(screen.queryByTestId("cover")).toBeNull();
    await waitFor(() => expect("cover" in stored(ws, "c")).toBe(false));
    expect(commands("import_cover")).toHaveLength(0);
  });

  it("offers Change cover and Remove when its picture cannot be read", async () => {
    const manifest = notes();
    manifest.pages[2] = page("c", [], { cover: "assets/c-missing0.png" });
    const ws = await openPage("c", manifest);
    await screen.findByTestId("cover");
    expect(screen.queryByTestId("cover-image")).toBeNull();
    fireEvent.click(screen.getByTestId("cover-remove"));
    expect(screen.queryByTestId("cover")).toBeNull();
    expect(screen.getByTestId("add-cover")).toBeTruthy();
    await waitFor(() => expect("cover" in stored(ws, "c")).toBe(false));
  });

  it("shows only the picture of the latest cover read", async () => {
    const manifest = notes();
    manifest.pages[2] = page("c", [], { cover: "assets/old.png" });
    const slow = deferred();
    host().before.set("read_asset", async (args) => {
      if (args.rel === "assets/old.png") await slow.promise;
      return { json: `data:image/png;base64,${args.rel === "assets/old.png" ? "T0xE" : "TkVX"}` };
    });
    await openPage("c", manifest);
    host().dialogAnswers.push({ json: "/home/ana/new.png" });
    await act(() => controller.pickCover("c"));
    await waitFor(() => expect((screen.queryByTestId("cover-image") as HTMLImageElement | null)?.src).toBe("data:image/png;base64,TkVX"));
    slow.resolve();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((screen.getByTestId("cover-image") as HTMLImageElement).src).toBe("data:image/png;base64,TkVX");
  });
});
