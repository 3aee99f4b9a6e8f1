import { describe, expect, it } from "vitest";
import { DE, EN, GROUP_TABLES } from "./translations";

const KEYS = Object.keys(EN).sort();

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

describe("translation tables", () => {
  it("hold every key in both languages, table by table", () => {
    expect(KEYS.length).toBeGreaterThan(0);
    expect(Object.keys(DE).sort()).toEqual(KEYS);
    for (const table of GROUP_TABLES) expect(Object.keys(table.de).sort()).toEqual(Object.keys(table.en).sort());
    // A key in two tables would lose one of its texts to the merge.
    expect(GROUP_TABLES.reduce((count, table) => count + Object.keys(table.en).length, 0)).toBe(KEYS.length);
  });

  it("use the same placeholders and line breaks in German as in English", () => {
    for (const key of KEYS) {
      const en = EN[key as keyof typeof EN];
      const de = DE[key as keyof typeof DE];
      expect(en.trim(), key).not.toBe("");
      expect(de.trim(), key).not.toBe("");
      expect(placeholders(de), key).toEqual(placeholders(en));
      expect(de.split("\n").length, key).toBe(en.split("\n").length);
    }
  });

  it("quote titles and names the German way", () => {
    for (const [key, text] of Object.entries(DE)) {
      expect(text, key).not.toMatch(/"/);
      if (/„/.test(text)) expect(text, key).toMatch(/„\{[a-z]+\}“/);
    }
  });
});
