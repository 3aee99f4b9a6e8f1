// The shell's keyboard shortcuts: which key press means which action, and the
// list the shortcuts sheet shows (ours and the editor's own). Kept free of
// React so the key matching can be tested on plain event records.

import type { TranslationKey } from "../../foundations/translations";

export type ShortcutAction =
  "newPage" | "quickSwitcher" | "searchPages" | "zoomIn" | "zoomOut" | "zoomReset" | "toggleSidebar" | "showShortcuts" | "quit";

/** What a key press carries that the matching reads. */
export type KeyPress = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

/** Command is the main modifier on macOS, Control everywhere else. */
export function isMacPlatform(): boolean {
  return typeof navigator !== "undefined" && /Mac/i.test(navigator.platform || navigator.userAgent);
}

/**
 * The action a key press asks for, or null. Only presses with the main
 * modifier and without Alt count, so typing (AltGr included) never triggers
 * one. The printed character decides where the layout has one; the key's
 * place on the keyboard is the fallback for layouts that print another there
 * (Control+# on a German keyboard, where the backslash needs AltGr).
 */
export function shortcutFor(press: KeyPress, mac = isMacPlatform()): ShortcutAction | null {
  const main = mac ? press.metaKey && !press.ctrlKey : press.ctrlKey && !press.metaKey;
  if (!main || press.altKey) return null;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (press.shiftKey) {
    if (key === "f") return "searchPages";
    // On many layouts these need Shift: "+" over "=", "?" or "/" over a digit.
    if (key === "+") return "zoomIn";
    if (key === "/" || key === "?") return "showShortcuts";
    return null;
  }
  switch (key) {
    case "n":
      return "newPage";
    case "p":
    case "k":
      return "quickSwitcher";
    case "=":
    case "+":
      return "zoomIn";
    case "-":
      return "zoomOut";
    case "0":
      return "zoomReset";
    case "\\":
      return "toggleSidebar";
    case "/":
      return "showShortcuts";
    case "q":
      return "quit";
  }
  switch (press.code) {
    case "Equal":
    case "NumpadAdd":
      return "zoomIn";
    case "Minus":
    case "NumpadSubtract":
      return "zoomOut";
    case "Digit0":
    case "Numpad0":
      return "zoomReset";
    case "Backslash":
    case "IntlBackslash":
      return "toggleSidebar";
  }
  return null;
}

export interface ShortcutRow {
  label: TranslationKey;
  /** Each alternative is a list of keys pressed together; "Mod" is Control, or Command on macOS. */
  keys: string[][];
}

export const APP_SHORTCUTS: readonly ShortcutRow[] = [
  {
    label: "shortcuts.quickSwitcher",
    keys: [
      ["Mod", "P"],
      ["Mod", "K"],
    ],
  },
  { label: "shortcuts.newPage", keys: [["Mod", "N"]] },
  { label: "shortcuts.searchPages", keys: [["Mod", "Shift", "F"]] },
  { label: "shortcuts.toggleSidebar", keys: [["Mod", "\\"]] },
  { label: "shortcuts.zoomIn", keys: [["Mod", "="]] },
  { label: "shortcuts.zoomOut", keys: [["Mod", "-"]] },
  { label: "shortcuts.zoomReset", keys: [["Mod", "0"]] },
  { label: "shortcuts.showShortcuts", keys: [["Mod", "/"]] },
  { label: "shortcuts.close", keys: [["Esc"]] },
  { label: "shortcuts.quit", keys: [["Mod", "Q"]] },
];

/** The editor component's own keys (and the system's menus it opens on a typed character). */
export const EDITOR_SHORTCUTS: readonly ShortcutRow[] = [
  { label: "shortcuts.bold", keys: [["Mod", "B"]] },
  { label: "shortcuts.italic", keys: [["Mod", "I"]] },
  { label: "shortcuts.underline", keys: [["Mod", "U"]] },
  { label: "shortcuts.strike", keys: [["Mod", "Shift", "S"]] },
  { label: "shortcuts.code", keys: [["Mod", "E"]] },
  {
    label: "shortcuts.headings",
    keys: [
      ["Mod", "Alt", "1"],
      ["Mod", "Alt", "2"],
      ["Mod", "Alt", "3"],
    ],
  },
  { label: "shortcuts.paragraph", keys: [["Mod", "Alt", "0"]] },
  { label: "shortcuts.toggleList", keys: [["Mod", "Shift", "6"]] },
  { label: "shortcuts.numberedList", keys: [["Mod", "Shift", "7"]] },
  { label: "shortcuts.bulletList", keys: [["Mod", "Shift", "8"]] },
  { label: "shortcuts.checkList", keys: [["Mod", "Shift", "9"]] },
  { label: "shortcuts.indent", keys: [["Tab"], ["Shift", "Tab"]] },
  { label: "shortcuts.selectAll", keys: [["Mod", "A"]] },
  { label: "shortcuts.undo", keys: [["Mod", "Z"]] },
  {
    label: "shortcuts.redo",
    keys: [
      ["Mod", "Y"],
      ["Mod", "Shift", "Z"],
    ],
  },
  { label: "shortcuts.blockMenu", keys: [["/"]] },
  { label: "shortcuts.pageLinkMenu", keys: [["@"]] },
  { label: "shortcuts.emojiMenu", keys: [[":"]] },
];

/** How a key is printed on the sheet. */
export function keyLabel(key: string, mac = isMacPlatform()): string {
  if (!mac) return key === "Mod" ? "Ctrl" : key;
  return { Mod: "⌘", Shift: "⇧", Alt: "⌥", Tab: "⇥" }[key] ?? key;
}
