import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Modal } from "./Modal";

afterEach(cleanup);

/** Gives the panel the box it would have on screen: happy-dom lays nothing out. */
function placeBox(panel: HTMLElement, box: { left: number; top: number; width: number; height: number }) {
  Object.defineProperties(panel, {
    offsetLeft: { value: box.left },
    offsetTop: { value: box.top },
    offsetWidth: { value: box.width },
    offsetHeight: { value: box.height },
    offsetParent: { value: null },
  });
}

describe("Modal", () => {
  it("closes on a press on the overlay around the panel, not on one that falls through inside its box", () => {
    const onClose = vi.fn();
    render(
      <Modal onClose={onClose} overlayTestId="overlay" data-testid="panel">
        <input data-testid="field" />
      </Modal>,
    );
    placeBox(screen.getByTestId("panel"), { left: 100, top: 24, width: 400, height: 300 });
    // Content drawn so that the pointer passes through it lands on the overlay, inside the box.
    fireEvent.mouseDown(screen.getByTestId("overlay"), { clientX: 150, clientY: 200 });
    fireEvent.mouseDown(screen.getByTestId("overlay"), { clientX: 499, clientY: 323 });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByTestId("overlay"), { clientX: 50, clientY: 200 });
    fireEvent.mouseDown(screen.getByTestId("overlay"), { clientX: 150, clientY: 330 });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("stacks a modal opened from inside another: Escape and keys go to the top one only", () => {
    const closed: string[] = [];
    const lowerKeys = vi.fn();
    function Nested() {
      const [inner, setInner] = useState(true);
      const [outer, setOuter] = useState(true);
      if (!outer) return null;
      return (
        <>
          <Modal onClose={() => (closed.push("outer"), setOuter(false))} data-testid="outer">
            <input data-testid="outer-field" onKeyDown={lowerKeys} />
          </Modal>
          {inner && (
            <Modal onClose={() => (closed.push("inner"), setInner(false))} data-testid="inner">
              <input data-testid="inner-field" />
            </Modal>
          )}
        </>
      );
    }
    render(<Nested />);
    fireEvent.keyDown(screen.getByTestId("outer-field"), { key: "x" });
    expect(lowerKeys).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(closed).toEqual(["inner"]);
    fireEvent.keyDown(screen.getByTestId("outer-field"), { key: "x" });
    expect(lowerKeys).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(closed).toEqual(["inner", "outer"]);
  });

  it("sends Tab round inside the panel", () => {
    render(
      <Modal onClose={() => {}}>
        <button type="button">first</button>
        <button type="button">last</button>
      </Modal>,
    );
    const [first, last] = screen.getAllByRole("button");
    act(() => last!.focus());
    fireEvent.keyDown(last!, { key: "Tab" });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first!, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it("leaves the focus where an action of the panel put it on purpose", () => {
    let show: (open: boolean) => void = () => {};
    function Window() {
      const [open, setOpen] = useState(false);
      const [renaming, setRenaming] = useState(false);
      show = setOpen;
      return (
        <>
          <button type="button">opener</button>
          {renaming && <input data-testid="rename" autoFocus />}
          {open && (
            <Modal onClose={() => setOpen(false)}>
              <button
                type="button"
                onClick={() => {
                  setOpen(false);
                  setRenaming(true);
                }}
              >
                rename
              </button>
            </Modal>
          )}
        </>
      );
    }
    render(<Window />);
    act(() => screen.getByRole("button", { name: "opener" }).focus());
    act(() => show(true));
    fireEvent.click(screen.getByRole("button", { name: "rename" }));
    expect(document.activeElement).toBe(screen.getByTestId("rename"));
  });
});
