import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import { MarkdownOptionsDialog, type MarkdownOptionsRequest } from "./MarkdownOptionsDialog";
import { PastePrompt } from "./PastePrompt";

afterEach(cleanup);

function show(request: MarkdownOptionsRequest) {
  const onDone = vi.fn();
  render(
    <LanguageContext.Provider value="en">
      <MarkdownOptionsDialog request={request} onDone={onDone} />
    </LanguageContext.Provider>,
  );
  return onDone;
}

describe("MarkdownOptionsDialog", () => {
  it("answers an import with the mapping and the level picked, starting at H1", () => {
    const resolve = vi.fn();
    const onDone = show({ kind: "import", title: "Report", resolve });
    expect(screen.getByText('Import "Report"')).toBeTruthy();
    expect(screen.getByTestId("md-level-1").className).toContain("selected");
    fireEvent.click(screen.getByTestId("md-level-3"));
    fireEvent.click(screen.getByText("Split into pages"));
    expect(resolve).toHaveBeenCalledWith({ mapping: "split", level: 3 });
    expect(onDone).toHaveBeenCalled();
  });

  it("answers an export with the layout, and nothing on CANCEL, the backdrop or Escape", () => {
    const resolve = vi.fn();
    show({ kind: "export", title: "", resolve });
    expect(screen.getByText('Export "Untitled"')).toBeTruthy();
    fireEvent.click(screen.getByText("Single combined .md"));
    expect(resolve).toHaveBeenLastCalledWith("combined");
    cleanup();
    for (const close of [
      () => fireEvent.click(screen.getByText("CANCEL")),
      () => fireEvent.mouseDown(screen.getByTestId("md-options")),
      () => fireEvent.keyDown(window, { key: "Escape" }),
    ]) {
      const cancelled = vi.fn();
      show({ kind: "export", title: "Guide", resolve: cancelled });
      close();
      expect(cancelled).toHaveBeenCalledWith(null);
      cleanup();
    }
  });

  it("asks a one-file export with images whether they go beside it or inside it", () => {
    for (const [label, answer] of [
      ["Separate image files", "files"],
      ["Inside the .md file", "embed"],
      ["CANCEL", null],
    ] as const) {
      const resolve = vi.fn();
      show({ kind: "images", title: "Guide", resolve });
      expect(screen.getByText('Images in "Guide"')).toBeTruthy();
      fireEvent.click(screen.getByText(label));
      expect(resolve).toHaveBeenCalledWith(answer);
      cleanup();
    }
  });
});

describe("PastePrompt", () => {
  it("offers plain text and Markdown, and closes on Escape", () => {
    const onPlain = vi.fn();
    const onMarkdown = vi.fn();
    const onClose = vi.fn();
    render(
      <LanguageContext.Provider value="en">
        <PastePrompt onPlain={onPlain} onMarkdown={onMarkdown} onClose={onClose} />
      </LanguageContext.Provider>,
    );
    expect(screen.getByText("Set a default under Settings ▸ Markdown ▸ Paste.")).toBeTruthy();
    fireEvent.click(screen.getByText("Plain text"));
    fireEvent.click(screen.getByText("Markdown"));
    fireEvent.keyDown(window, { key: "Escape" });
    expect([onPlain.mock.calls.length, onMarkdown.mock.calls.length, onClose.mock.calls.length]).toEqual([1, 1, 1]);
  });
});
