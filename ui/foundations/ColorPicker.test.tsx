import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ColorPicker } from "./ColorPicker";

afterEach(cleanup);

/** The picker as the settings hold it: every reported colour comes straight back in. */
function Held({ start, onChange }: { start: string; onChange: (color: string) => void }) {
  const [color, setColor] = useState(start);
  return (
    <ColorPicker
      color={color}
      onChange={(next) => {
        setColor(next);
        onChange(next);
      }}
    />
  );
}

const hexField = () => screen.getByTestId("color-hex") as HTMLInputElement;

function boxAt(testId: string, width: number, height: number) {
  const box = screen.getByTestId(testId);
  box.getBoundingClientRect = () => ({ left: 10, top: 20, width, height, right: 10 + width, bottom: 20 + height, x: 10, y: 20, toJSON() {} });
  return box;
}

describe("the colour picker", () => {
  it("reports a typed colour with upper-case digits in lower case, and shows it so", () => {
    const onChange = vi.fn();
    render(<Held start="#7c9cff" onChange={onChange} />);
    fireEvent.change(hexField(), { target: { value: "#2A9D8F" } });
    expect(onChange).toHaveBeenLastCalledWith("#2a9d8f");
    expect(hexField().value).toBe("#2a9d8f");
  });

  it("keeps a half-typed text without reporting anything", () => {
    const onChange = vi.fn();
    render(<Held start="#7c9cff" onChange={onChange} />);
    for (const text of ["#2a9", "2a9d8f", "#2a9d8f0"]) fireEvent.change(hexField(), { target: { value: text } });
    expect(onChange).not.toHaveBeenCalled();
    expect(hexField().value).toBe("#2a9d8f0");
  });

  it("sets saturation and value from the pointer in the area and follows it until released", () => {
    const onChange = vi.fn();
    render(<Held start="#ff0000" onChange={onChange} />);
    const area = boxAt("color-area", 200, 100);
    fireEvent.pointerDown(area, { button: 0, pointerId: 1, clientX: 110, clientY: 20 });
    expect(onChange).toHaveBeenLastCalledWith("#ff8080");
    fireEvent.pointerMove(area, { pointerId: 1, clientX: 500, clientY: 500 });
    expect(onChange).toHaveBeenLastCalledWith("#000000");
    fireEvent.pointerUp(area, { pointerId: 1 });
    fireEvent.pointerMove(area, { pointerId: 1, clientX: 10, clientY: 20 });
    expect(onChange).toHaveBeenCalledTimes(2);
  });

  it("sets the hue from the bar", () => {
    const onChange = vi.fn();
    render(<Held start="#ff0000" onChange={onChange} />);
    fireEvent.pointerDown(boxAt("hue-bar", 360, 12), { button: 0, pointerId: 1, clientX: 130, clientY: 26 });
    expect(onChange).toHaveBeenLastCalledWith("#00ff00");
  });

  it.each([
    ["color-area", "ArrowLeft", false, "#ff0303"],
    ["color-area", "ArrowDown", false, "#fc0000"],
    ["color-area", "ArrowLeft", true, "#ff1919"],
    ["hue-bar", "ArrowRight", false, "#ff0400"],
    ["hue-bar", "ArrowRight", true, "#ff2a00"],
    ["hue-bar", "End", false, "#ff0000"],
  ])("moves with the keyboard: %s %s (Shift %s) gives %s", (testId, key, shiftKey, expected) => {
    const onChange = vi.fn();
    render(<Held start="#ff0000" onChange={onChange} />);
    fireEvent.keyDown(screen.getByTestId(testId), { key, shiftKey });
    expect(onChange).toHaveBeenLastCalledWith(expected);
  });

  it("keeps its hue through black, and takes over another colour given from outside", () => {
    const onChange = vi.fn();
    const { rerender } = render(<ColorPicker color="#00ff00" onChange={onChange} />);
    const area = screen.getByTestId("color-area");
    for (let i = 0; i < 11; i++) fireEvent.keyDown(area, { key: "ArrowDown", shiftKey: true });
    rerender(<ColorPicker color="#000000" onChange={onChange} />);
    fireEvent.keyDown(area, { key: "ArrowUp", shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith("#001a00");
    rerender(<ColorPicker color="#0000FF" onChange={onChange} />);
    expect(hexField().value).toBe("#0000FF");
    expect(screen.getByTestId("hue-bar").getAttribute("aria-valuenow")).toBe("240");
  });
});
