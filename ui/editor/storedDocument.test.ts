import { describe, expect, it } from "vitest";
import { storedDocument } from "./storedDocument";

describe("stored document", () => {
  it("drops the empty content of page links and undefined members, and keeps everything else", () => {
    const blocks = [
      {
        id: "a",
        type: "paragraph",
        props: { textColor: "default" },
        content: [
          { type: "pageLink", props: { pageId: "p", label: "P" }, content: undefined },
          { type: "pageLink", props: { pageId: "q", label: "Q" }, content: null },
          { type: "text", text: "", styles: {} },
        ],
        children: [{ id: "b", type: "divider", props: {}, content: undefined, children: [] }],
      },
      { id: "c", type: "numberedListItem", props: { start: undefined }, content: [], children: [] },
    ];
    expect(storedDocument(blocks)).toEqual([
      {
        id: "a",
        type: "paragraph",
        props: { textColor: "default" },
        content: [
          { type: "pageLink", props: { pageId: "p", label: "P" } },
          { type: "pageLink", props: { pageId: "q", label: "Q" } },
          { type: "text", text: "", styles: {} },
        ],
        children: [{ id: "b", type: "divider", props: {}, children: [] }],
      },
      { id: "c", type: "numberedListItem", props: {}, content: [], children: [] },
    ]);
    expect(JSON.stringify(storedDocument(blocks))).not.toContain("null");
  });
});
