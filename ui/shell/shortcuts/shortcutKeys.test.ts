import { describe, expect, it } from "vitest";
import { keyLabel, shortcutFor, type KeyPress } from "./shortcutKeys";
import { windowTitle } from "./windowTitle";

const press = (key: string, code: string, mods = ""): KeyPress => ({
  key,
  code,
  ctrlKey: mods.includes("ctrl"),
  metaKey: mods.includes("meta"),
  altKey: mods.includes("alt"),
  shiftKey: mods.includes("shift"),
});

describe("key presses that are shortcuts", () => {
  it.each([
    ["Control+N", press("n", "KeyN", "ctrl"), "newPage"],
    ["Control+N with Caps Lock", press("N", "KeyN", "ctrl"), "newPage"],
    ["Control+P", press("p", "KeyP", "ctrl"), "quickSwitcher"],
    ["Control+K", press("k", "KeyK", "ctrl"), "quickSwitcher"],
    ["Control+Shift+F", press("F", "KeyF", "ctrl shift"), "searchPages"],
    ["Control+=", press("=", "Equal", "ctrl"), "zoomIn"],
    ["Control+Shift+= giving +", press("+", "Equal", "ctrl shift"), "zoomIn"],
    ["Control and the keypad's +", press("+", "NumpadAdd", "ctrl"), "zoomIn"],
    ["Control+-", press("-", "Minus", "ctrl"), "zoomOut"],
    ["Control+- on a German keyboard, where the key sits at Slash", press("-", "Slash", "ctrl"), "zoomOut"],
    ["Control+0", press("0", "Digit0", "ctrl"), "zoomReset"],
    ["Control+\\", press("\\", "Backslash", "ctrl"), "toggleSidebar"],
    ["Control+# on a German keyboard, at the backslash's place", press("#", "Backslash", "ctrl"), "toggleSidebar"],
    ["Control+/", press("/", "Slash", "ctrl"), "showShortcuts"],
    ["Control+Shift+7 giving / on a German keyboard", press("/", "Digit7", "ctrl shift"), "showShortcuts"],
    ["Control+Q", press("q", "KeyQ", "ctrl"), "quit"],
  ])("%s", (_name, event, expected) => {
    expect(shortcutFor(event, false)).toBe(expected);
  });

  it.each([
    ["a plain letter", press("n", "KeyN")],
    ["Shift and a letter", press("N", "KeyN", "shift")],
    ["AltGr, which arrives as Control+Alt", press("\\", "Minus", "ctrl alt")],
    ["Control+Alt+1, the editor's heading key", press("1", "Digit1", "ctrl alt")],
    ["Control+B, the editor's bold", press("b", "KeyB", "ctrl")],
    ["Control+A, the editor's select all", press("a", "KeyA", "ctrl")],
    ["Control+Shift+P", press("P", "KeyP", "ctrl shift")],
    ["Control and Super together", press("n", "KeyN", "ctrl meta")],
    ["Super+N off macOS", press("n", "KeyN", "meta")],
  ])("%s is none", (_name, event) => {
    expect(shortcutFor(event, false)).toBeNull();
  });

  it("takes Command, not Control, on macOS", () => {
    expect(shortcutFor(press("p", "KeyP", "meta"), true)).toBe("quickSwitcher");
    expect(shortcutFor(press("p", "KeyP", "ctrl"), true)).toBeNull();
  });

  it("prints the main modifier as the platform names it", () => {
    expect([keyLabel("Mod", false), keyLabel("Shift", false), keyLabel("Mod", true), keyLabel("Shift", true)]).toEqual(["Ctrl", "Shift", "⌘", "⇧"]);
  });
});

describe("the window title", () => {
  it.each([
    ["Meeting notes", "team-docs", "Meeting notes — team-docs — Folvane Docs"],
    [null, "team-docs", "team-docs — Folvane Docs"],
    [null, null, "Folvane Docs"],
  ])("for page %s in workspace %s is %s", (page, workspace, expected) => {
    expect(windowTitle(page, workspace)).toBe(expected);
  });
});
