import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { MarkdownOptionsDialog } from "../editor/markdown/MarkdownOptionsDialog";
import { PastePrompt } from "../editor/markdown/PastePrompt";
import { ConfirmDialog } from "../foundations/ConfirmDialog";
import { ContextMenu } from "../foundations/ContextMenu";
import { LanguageContext } from "../foundations/LanguageContext";
import { DEFAULT_SETTINGS } from "../foundations/settings";
import { startLoopbackHost, type LoopbackHost } from "../foundations/testing/loopbackHost";
import { CloudBackupsDialog } from "./cloud/CloudBackupsDialog";
import { IconPicker } from "./IconPicker";
import { MoveToDialog } from "./quickSwitcher/MoveToDialog";
import { QuickSwitcher } from "./quickSwitcher/QuickSwitcher";
import { SettingsDialog } from "./settings/SettingsDialog";
import { ShortcutsSheet } from "./shortcuts/ShortcutsSheet";
import type { PageNode } from "./tree";
import { WithDialogs } from "./testing/withDialogs";
import { WorkspaceMenu } from "./WorkspaceMenu";

// Every dialog, sheet and menu over an open page with the caret in it: while it is open no key
// reaches the page, a press inside its box never closes it, and on closing the focus and the
// caret are back in the page.

let host: LoopbackHost;
beforeAll(async () => {
  host = await startLoopbackHost({
    app_version: () => ({ json: "0.14.2" }),
    cloud_account: () => ({ json: null }),
  });
});
afterAll(() => host.close());
beforeEach(() => host.visit());
afterEach(cleanup);

const pages: PageNode[] = [
  { id: "p1", title: "Goals", kind: "page", children: [] },
  { id: "p2", title: "Notes", kind: "page", children: [] },
];

interface Case {
  name: string;
  /** The dialog, closing through `close`. */
  draw: (close: () => void) => ReactNode;
  /** The test id of an element inside its box. */
  inside: string;
  /**
   * Dialogs keep the focus inside; menus leave it in the page; a pop-up with a field takes it
   * into the field and lets it go. The shell's own overlays give it back themselves.
   */
  focus: "trap" | "page" | "field";
  givesFocusBack: boolean;
}

const CASES: Case[] = [
  {
    name: "the confirmation",
    draw: (close) => <ConfirmDialog title="Empty Bin" message="Sure?" confirmLabel="Delete" onConfirm={close} onCancel={close} />,
    inside: "confirm-button",
    focus: "trap",
    givesFocusBack: true,
  },
  {
    name: "the settings",
    draw: (close) => <SettingsDialog settings={DEFAULT_SETTINGS} onChange={() => {}} onClose={close} />,
    inside: "settings-panel-appearance",
    focus: "trap",
    givesFocusBack: true,
  },
  {
    name: "the cloud backups",
    draw: (close) => <CloudBackupsDialog workspacePath="/ws" onRestored={close} onClose={close} />,
    inside: "cloud-close",
    focus: "trap",
    givesFocusBack: true,
  },
  {
    name: "Move to",
    draw: (close) => <MoveToDialog request={{ node: pages[0]!, pages, move: () => {} }} onDone={close} />,
    inside: "move-to-field",
    focus: "trap",
    givesFocusBack: true,
  },
  {
    name: "the quick switcher",
    draw: (close) => <QuickSwitcher pages={pages} recent={[]} onOpen={close} onClose={close} />,
    inside: "switcher-list",
    focus: "trap",
    givesFocusBack: false,
  },
  {
    name: "the shortcuts sheet",
    draw: (close) => <ShortcutsSheet onClose={close} />,
    inside: "shortcuts-sheet",
    focus: "trap",
    givesFocusBack: false,
  },
  {
    name: "the Markdown options",
    draw: (close) => <MarkdownOptionsDialog request={{ kind: "export", title: "Goals", resolve: () => {} }} onDone={close} />,
    inside: "md-option-folder",
    focus: "trap",
    givesFocusBack: true,
  },
  {
    name: "the paste prompt",
    draw: (close) => <PastePrompt onPlain={close} onMarkdown={close} onClose={close} />,
    inside: "paste-plain",
    focus: "trap",
    givesFocusBack: false,
  },
  {
    name: "a context menu",
    draw: (close) => <ContextMenu x={40} y={40} items={[{ label: "Rename", testId: "menu-rename" }]} onClose={close} />,
    inside: "context-menu",
    focus: "page",
    givesFocusBack: false,
  },
  {
    name: "the workspace menu",
    draw: (close) => <WorkspaceMenu workspaces={[]} current={null} onClose={close} onSwitch={close} onForget={() => {}} onOpenFolder={close} />,
    inside: "workspace-menu",
    focus: "page",
    givesFocusBack: false,
  },
  {
    name: "the icon picker",
    draw: (close) => <IconPicker onChoose={close} onClose={close} />,
    inside: "icon-picker",
    focus: "field",
    givesFocusBack: false,
  },
];

/** An open page with its caret in the middle of "Goals", and the case's dialog over it. */
function openOver(row: Case) {
  const typed = vi.fn();
  const closed = vi.fn();
  let open: (value: boolean) => void = () => {};
  function Window() {
    const [shown, setShown] = useState(false);
    open = setShown;
    return (
      <>
        <div contentEditable suppressContentEditableWarning data-testid="page" onKeyDown={typed} onKeyUp={typed}>
          Goals
        </div>
        <button type="button" data-testid="outside">
          elsewhere
        </button>
        {shown &&
          row.draw(() => {
            closed();
            setShown(false);
          })}
      </>
    );
  }
  render(
    <LanguageContext.Provider value="en">
      <WithDialogs>
        <Window />
      </WithDialogs>
    </LanguageContext.Provider>,
  );
  const page = screen.getByTestId("page");
  page.focus();
  const caret = document.createRange();
  caret.setStart(page.firstChild!, 3);
  window.getSelection()!.removeAllRanges();
  window.getSelection()!.addRange(caret);
  act(() => open(true));
  return { page, typed, closed };
}

describe.each(CASES.map((row) => [row.name, row] as const))("%s over an open page", (_, row) => {
  it("keeps every key from the page, even one aimed at it", () => {
    const { page, typed } = openOver(row);
    for (const key of ["a", "Enter", "Backspace", "Tab"]) {
      const down = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      page.dispatchEvent(down);
      expect(down.defaultPrevented, key).toBe(true);
      fireEvent.keyUp(page, { key });
    }
    expect(typed).not.toHaveBeenCalled();
  });

  it("stays open on a press anywhere inside its box", () => {
    const { closed } = openOver(row);
    const box = screen.getByTestId(row.inside);
    for (const element of [box, ...box.querySelectorAll("*")]) fireEvent.mouseDown(element);
    expect(closed).not.toHaveBeenCalled();
  });

  if (row.focus === "trap")
    it("takes the focus and brings it back when it wanders to the page", () => {
      const { page } = openOver(row);
      const dialog = screen.getByTestId(row.inside).closest('[aria-modal="true"]')!;
      expect(dialog.contains(document.activeElement)).toBe(true);
      // WebKit types into the selection wherever the focus is: the caret must not stay in the page.
      const caretInPage = () => {
        const anchor = window.getSelection()?.anchorNode;
        return !!anchor && page.contains(anchor);
      };
      expect(caretInPage()).toBe(false);
      act(() => page.focus());
      expect(dialog.contains(document.activeElement)).toBe(true);
      expect(caretInPage()).toBe(false);
    });

  if (row.focus === "page")
    it("leaves the focus and the selection in the page", () => {
      const { page } = openOver(row);
      expect(document.activeElement).toBe(page);
    });

  it("closes on Escape, and the next key goes to the page again", () => {
    const { page, typed, closed } = openOver(row);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(closed).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(page, { key: "a" });
    expect(typed).toHaveBeenCalledTimes(1);
  });

  if (row.givesFocusBack || row.focus === "page")
    it("leaves the focus and the caret where they were once closed", () => {
      const { page } = openOver(row);
      fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
      expect(document.activeElement).toBe(page);
      const range = window.getSelection()!.getRangeAt(0);
      expect([range.startContainer, range.startOffset]).toEqual([page.firstChild, 3]);
    });
});

describe("a menu", () => {
  it("lets the keys go where the focus is moved on purpose while it is open", () => {
    const { page, typed, closed } = openOver(CASES.find((row) => row.name === "the workspace menu")!);
    fireEvent.keyDown(page, { key: "a" });
    expect(typed).not.toHaveBeenCalled();
    act(() => {
      screen.getByTestId("outside").focus();
      page.focus();
    });
    fireEvent.keyDown(page, { key: "a" });
    expect(typed).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(page, { key: "Escape" });
    expect(closed).toHaveBeenCalledTimes(1);
  });

  // In WebKit a key pressed on a focused button writes into the caret left in the page.
  it("lets its buttons press with Enter and Space, but write nothing into the caret left in the page", () => {
    const items = [{ label: "Rename", testId: "menu-rename" }];
    const { page, typed } = openOver({
      ...CASES.find((row) => row.name === "a context menu")!,
      draw: (close) => <ContextMenu x={4} y={4} items={items} onClose={close} />,
    });
    const button = screen.getByTestId("menu-rename");
    button.focus();
    window.getSelection()!.collapse(page.firstChild!, 3);
    const press = (key: string) => {
      const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      button.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(["a", "Backspace", "Enter", " ", "Tab"].map(press)).toEqual([true, true, false, false, false]);
    expect(typed).not.toHaveBeenCalled();
  });
});
