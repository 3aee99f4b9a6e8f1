import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HOVER_HINT_DELAY_MS, useHoverHint } from "./HoverHint";

function Button({ text }: { text: string }) {
  const { anchor, hint } = useHoverHint(text);
  return (
    <>
      <button type="button" {...anchor}>
        Notes
      </button>
      {hint}
    </>
  );
}

const shown = () => !screen.getByRole("tooltip", { hidden: true }).classList.contains("fv-hover-hint-hidden");

describe("a hover hint", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("shows once the pointer has rested, and follows its text while the pointer stays", () => {
    const { rerender } = render(<Button text="/home/ana/Notes" />);
    const button = screen.getByRole("button");
    fireEvent.pointerEnter(button);
    act(() => void vi.advanceTimersByTime(HOVER_HINT_DELAY_MS - 1));
    expect(shown()).toBe(false);
    act(() => void vi.advanceTimersByTime(1));
    expect(shown()).toBe(true);
    // A workspace switch under a resting pointer: the hint says the new path at once.
    rerender(<Button text="/home/ana/Team" />);
    expect(screen.getByRole("tooltip", { hidden: true }).textContent).toBe("/home/ana/Team");
    expect(shown()).toBe(true);
  });

  it("goes with the pointer or a press, and describes the element all the while", () => {
    render(<Button text="/home/ana/Notes" />);
    const button = screen.getByRole("button");
    expect(button.getAttribute("aria-describedby")).toBe(screen.getByRole("tooltip", { hidden: true }).id);
    fireEvent.pointerEnter(button);
    act(() => void vi.advanceTimersByTime(HOVER_HINT_DELAY_MS));
    fireEvent.pointerDown(button);
    expect(shown()).toBe(false);
    fireEvent.pointerEnter(button);
    fireEvent.pointerLeave(button);
    act(() => void vi.advanceTimersByTime(HOVER_HINT_DELAY_MS));
    expect(shown()).toBe(false);
  });
});
