import { BlockNoteEditor } from "@blocknote/core";
import { BlockNoteView } from "@blocknote/mantine";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FollowingLinkToolbar } from "./LinkToolbar";
import { pageSchema } from "./schema";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the link toolbar", () => {
  it("closes once the link is followed", () => {
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    const setOpen = vi.fn();
    const editor = BlockNoteEditor.create({ schema: pageSchema });
    render(
      <BlockNoteView editor={editor} formattingToolbar={false} linkToolbar={false} slashMenu={false} sideMenu={false}>
        <FollowingLinkToolbar url="https://example.org/" text="site" range={{ from: 1, to: 5 }} setToolbarOpen={setOpen} />
      </BlockNoteView>,
    );
    fireEvent.click(screen.getByRole("button", { name: editor.dictionary.link_toolbar.open.tooltip }));
    expect(opened).toHaveBeenCalledWith("https://example.org/", "_blank");
    expect(setOpen).toHaveBeenCalledWith(false);
  });
});
