import { beforeEach, describe, expect, it } from "vitest";
import { changeSettings, DEFAULT_SETTINGS, loadSettings, pageMaxWidth, saveSettings, SETTINGS_KEY } from "./settings";

/** Storage that refuses every access, as a locked-down web view does. */
const refusing: Storage = {
  length: 0,
  clear: () => {},
  key: () => null,
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("quota exceeded");
  },
  removeItem: () => {},
};

beforeEach(() => localStorage.clear());

describe("loadSettings", () => {
  it.each([
    ["nothing stored", null],
    ["text that is not JSON", "{zoom: 120"],
    ["JSON that is not an object", "[1, 2]"],
    ["JSON null", "null"],
    ["a record whose only field is the old font", JSON.stringify({ font: "mono" })],
  ])("gives the defaults for %s", (_, stored) => {
    if (stored !== null) localStorage.setItem(SETTINGS_KEY, stored);
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
  });

  it("gives the defaults when storage refuses access", () => {
    expect(loadSettings(refusing)).toEqual(DEFAULT_SETTINGS);
    expect(loadSettings(undefined)).toEqual(DEFAULT_SETTINGS);
  });

  it("turns the old built-in accent into the default and keeps the other fields", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ accent: "#4fd8ff", zoom: 125 }));
    expect(loadSettings()).toEqual({ ...DEFAULT_SETTINGS, accent: "default", zoom: 125 });
  });

  it("keeps the old font field when the new one is present, and fields it does not know", () => {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ font: "mono", uiFont: "cascadia", futureField: [1] }));
    expect(loadSettings()).toEqual({ ...DEFAULT_SETTINGS, font: "mono", uiFont: "cascadia", futureField: [1] });
  });

  it("lays stored values over the defaults as they are", () => {
    const stored = { theme: "dark", basePreset: "slate", accent: "#2a9d8f", sidebarWidth: 300, language: "de" };
    localStorage.setItem(SETTINGS_KEY, JSON.stringify(stored));
    expect(loadSettings()).toEqual({ ...DEFAULT_SETTINGS, ...stored });
  });
});

describe("saving", () => {
  it("stores every change at once, building on the record it is given", () => {
    const first = changeSettings({ ...DEFAULT_SETTINGS }, { zoom: 140 });
    const second = changeSettings(first, { theme: "light" });
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!)).toEqual({ ...DEFAULT_SETTINGS, zoom: 140, theme: "light" });
    expect(loadSettings()).toEqual(second);
  });

  it("keeps working in memory when storage refuses the write", () => {
    expect(() => saveSettings({ ...DEFAULT_SETTINGS }, refusing)).not.toThrow();
    expect(changeSettings({ ...DEFAULT_SETTINGS }, { zoom: 90 }, refusing).zoom).toBe(90);
  });
});

it.each([
  ["narrow", "640px"],
  ["wide", "820px"],
  ["full", "100%"],
  ["something else", "820px"],
])("page width %s is at most %s", (width, max) => {
  expect(pageMaxWidth(width)).toBe(max);
});
