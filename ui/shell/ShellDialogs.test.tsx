import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "../foundations/LanguageContext";
import { ShellDialogs, useDialogs } from "./ShellDialogs";
import { WithDialogs } from "./testing/withDialogs";

afterEach(cleanup);

/** A button deep in the window that asks through the context, as the bin does. */
function Asker({ action }: { action: () => void }) {
  const { confirm } = useDialogs();
  return (
    <button type="button" onClick={() => confirm({ title: "Delete forever", message: "Sure?", confirmLabel: "Delete permanently", action })}>
      ask
    </button>
  );
}

function show(action = vi.fn()) {
  const dialogs = new ShellDialogs();
  render(
    <LanguageContext.Provider value="en">
      <WithDialogs dialogs={dialogs}>
        <Asker action={action} />
      </WithDialogs>
    </LanguageContext.Provider>,
  );
  return { dialogs, action };
}

describe("the shell's dialogs", () => {
  it.each([
    ["confirming runs the action once", () => fireEvent.click(screen.getByTestId("confirm-button")), 1],
    ["Cancel runs nothing", () => fireEvent.click(screen.getByText("Cancel")), 0],
    ["Escape runs nothing", () => fireEvent.keyDown(document, { key: "Escape" }), 0],
  ])("ask from anywhere below the provider: %s", (_, answer, runs) => {
    const { action } = show();
    fireEvent.click(screen.getByText("ask"));
    expect(screen.getByRole("alertdialog").textContent).toContain("Sure?");
    answer();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(action).toHaveBeenCalledTimes(runs);
  });

  it("keeps a pending Markdown question when the settings open over it, and answers it", () => {
    const { dialogs } = show();
    const resolve = vi.fn();
    act(() => dialogs.askMarkdownOptions({ kind: "import", title: "Report", resolve }));
    act(() => dialogs.openSettings());
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
    fireEvent.click(screen.getByTestId("md-option-single"));
    expect(resolve).toHaveBeenCalledWith({ mapping: "single", level: 1 });
    expect(screen.queryByTestId("md-options")).toBeNull();
    expect(screen.getByTestId("settings-dialog")).toBeTruthy();
  });

  it("refuses to be asked outside a provider, with a clear message", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Asker action={() => {}} />)).toThrow("useDialogs needs a DialogsContext provider");
    vi.restoreAllMocks();
  });
});
