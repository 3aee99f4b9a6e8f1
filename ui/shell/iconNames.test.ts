import { describe, expect, it } from "vitest";
import { iconName, PAGE_ICONS, searchIcons } from "./iconNames";

describe("finding page icons by name", () => {
  it.each([
    ["an English name", "bug", ["🐛"]],
    ["a German name, accents ignored", "gluhbirne", ["💡"]],
    ["a German word in any case", "IDEE", ["💡"]],
    ["the start of a word", "fold", ["📁", "📂"]],
    ["a German word start", "ordn", ["📁", "📂", "🗂\uFE0F"]],
    ["several words, all needed", "book green", ["📗"]],
    ["words of both languages together", "chart diagramm", ["📊", "📈", "📉"]],
    ["letters from the middle of a word do not match", "older", []],
    ["nothing known", "zebra", []],
  ])("by %s", (_name, query, expected) => {
    expect(searchIcons(query)).toEqual(expected);
  });

  it("offers every icon, in order, for blank text", () => {
    expect(searchIcons("  ")).toEqual(PAGE_ICONS);
  });

  it.each([
    ["⚙\uFE0F", "en", "gear"],
    ["⚙\uFE0F", "de", "Zahnrad"],
    ["🦄", "en", ""],
  ])("names %s in %s", (icon, language, name) => {
    expect(iconName(icon, language)).toBe(name);
  });
});
