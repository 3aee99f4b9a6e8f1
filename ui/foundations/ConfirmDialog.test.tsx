import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { LanguageContext } from "./LanguageContext";

afterEach(cleanup);

function show(danger = false, language = "en") {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  render(
    <LanguageContext.Provider value={language}>
      <button type="button">elsewhere</button>
      <ConfirmDialog
        title="Empty Bin"
        message={"Permanently delete 3 items from the bin?\nThis cannot be undone."}
        confirmLabel="Delete permanently"
        danger={danger}
        onConfirm={onConfirm}
        onCancel={onCancel}
      />
    </LanguageContext.Provider>,
  );
  return { onConfirm, onCancel };
}

describe("ConfirmDialog", () => {
  it("focuses the confirm button, which confirms", () => {
    const { onConfirm, onCancel } = show();
    const confirm = screen.getByRole("button", { name: "Delete permanently" });
    expect(document.activeElement).toBe(confirm);
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("keeps the message's line break", () => {
    show();
    expect(screen.getByRole("alertdialog").textContent).toContain("bin?\nThis cannot");
  });

  it("draws the confirm button in the destructive colour only when dangerous", () => {
    show(true);
    expect(screen.getByTestId("confirm-button").className).toContain("fv-danger");
    cleanup();
    show(false);
    expect(screen.getByTestId("confirm-button").className).not.toContain("fv-danger");
  });

  it.each([
    ["Escape pressed anywhere", () => fireEvent.keyDown(screen.getByText("elsewhere"), { key: "Escape" })],
    ["a click on the overlay", () => fireEvent.mouseDown(screen.getByTestId("confirm-overlay"))],
    ["the Cancel button", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("cancels on %s", (_, act) => {
    const { onConfirm, onCancel } = show();
    act();
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("does not cancel on a click inside the panel or on other keys", () => {
    const { onCancel } = show();
    fireEvent.mouseDown(screen.getByText("Empty Bin"));
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("labels Cancel in the language it is given", () => {
    show(false, "de");
    expect(screen.getByRole("button", { name: "Abbrechen" })).toBeTruthy();
  });
});
