import { BlockNoteEditor } from "@blocknote/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { measureCodeBlocks } from "./codeBlockLayout";
import { codeLineNumbers } from "./extensions";
import { pageSchema } from "./schema";

// The test window lays nothing out, so the boxes the engine would report are given here.
afterEach(() => vi.restoreAllMocks());

const box = (top: number, left: number, width: number) =>
  ({ top, left, width, height: 100, bottom: top + 100, right: left + width, x: left, y: top, toJSON: () => ({}) }) as DOMRect;

describe("the code block's language label", () => {
  // A column 700 layout pixels wide; the block stands 500 layout pixels below its top and 40 right of its left edge.
  it.each([
    ["boxes in layout pixels (WebKit)", 1.6, box(100, 50, 700), box(600, 90, 600)],
    ["boxes in window pixels (Chromium)", 1.6, box(160, 80, 1120), box(960, 144, 960)],
    ["no zoom", 1, box(100, 50, 700), box(600, 90, 600)],
  ])("sits on its block with %s at zoom %s", (_, zoom, columnBox, blockBox) => {
    const editor = BlockNoteEditor.create({
      schema: pageSchema,
      initialContent: [{ id: "c", type: "codeBlock", props: { language: "python" }, content: "x = 1" }] as never,
      extensions: [codeLineNumbers({ ids: new Set() })],
    });
    const column = document.body.appendChild(document.createElement("div"));
    editor.mount(column.appendChild(document.createElement("div")));
    Object.defineProperty(column, "offsetWidth", { value: 700 });
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return this === column ? columnBox : blockBox;
    });
    const [place] = measureCodeBlocks(editor.prosemirrorView!, column, zoom, new Set());
    expect(place).toMatchObject({ id: "c", language: "python", pickerTop: 505, pickerLeft: 50 });
  });
});
