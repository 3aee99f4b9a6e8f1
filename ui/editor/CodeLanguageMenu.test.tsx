import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CodeLanguageMenu } from "./CodeLanguageMenu";

let behindListener: (() => void) | undefined;
afterEach(() => {
  cleanup();
  if (behindListener) document.body.removeEventListener("keydown", behindListener);
});

function open(current = "text") {
  const onPick = vi.fn();
  const onClose = vi.fn();
  const behind = vi.fn();
  const page = document.createElement("div");
  document.body.append(page);
  document.body.addEventListener("keydown", behind);
  behindListener = behind;
  render(<CodeLanguageMenu current={current} onPick={onPick} onClose={onClose} />, { container: page });
  const field = screen.getByTestId("code-lang-search") as HTMLInputElement;
  const options = () => screen.queryAllByRole("option").map((option) => option.textContent);
  const focused = () => document.querySelector(".code-lang-option.focused")?.textContent;
  return { onPick, onClose, behind, field, options, focused };
}

describe("the code block's language list", () => {
  it("takes the keys: typing filters, arrows move, Enter picks, and nothing reaches the page behind", () => {
    const { onPick, behind, field, options, focused } = open("python");
    expect(document.activeElement).toBe(field);
    // Opens on the block's own language.
    expect(focused()).toBe("Python");
    fireEvent.change(field, { target: { value: "js" } });
    expect(options()).toEqual(["JavaScript", "JSON", "JSX"]);
    expect(focused()).toBe("JavaScript");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(focused()).toBe("JSX");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(focused()).toBe("JavaScript");
    fireEvent.keyDown(field, { key: "ArrowUp" });
    expect(focused()).toBe("JSX");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onPick).toHaveBeenCalledWith("jsx");
    expect(behind).not.toHaveBeenCalled();
  });

  it.each(["Escape", "Tab"])("closes without a choice on %s", (key) => {
    const { onPick, onClose, behind, field } = open();
    fireEvent.keyDown(field, { key });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onPick).not.toHaveBeenCalled();
    expect(behind).not.toHaveBeenCalled();
  });

  it("says when nothing matches, and Enter then picks nothing", () => {
    const { onPick, field, options } = open();
    fireEvent.change(field, { target: { value: "cobol" } });
    expect(options()).toEqual([]);
    expect(screen.getByText("No language matches")).toBeTruthy();
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(onPick).not.toHaveBeenCalled();
  });

  it("picks with a click, and closes on a click beside it", () => {
    const { onPick, onClose } = open();
    fireEvent.click(screen.getByText("Rust"));
    expect(onPick).toHaveBeenCalledWith("rust");
    fireEvent.click(document.querySelector(".code-lang-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
