import { afterEach, describe, expect, it } from "vitest";
import { createTranslator, interpolate, pluralKey, resolveLanguage, setCurrentLanguage, translate, translateIn } from "./translate";

afterEach(() => setCurrentLanguage("en"));

describe("lookup", () => {
  const lookup = createTranslator({
    en: { "a.both": "Both", "a.englishOnly": "English only" },
    de: { "a.both": "Beide" },
  });

  it.each([
    ["de", "a.both", "Beide"],
    ["de", "a.englishOnly", "English only"],
    ["de", "a.nowhere", "a.nowhere"],
    ["en", "a.nowhere", "a.nowhere"],
    ["fr", "a.both", "Both"],
  ])("in %s, %s reads %s", (language, key, text) => {
    expect(lookup(language, key)).toBe(text);
  });

  it("does not take inherited object members for keys", () => {
    expect(lookup("de", "toString")).toBe("toString");
    expect(lookup("de", "constructor")).toBe("constructor");
  });
});

describe("interpolation", () => {
  it.each([
    ["no value map leaves the text alone", "Deleted {date}", undefined, "Deleted {date}"],
    ["a map without the name leaves the placeholder", "Deleted {date}", { title: "x" }, "Deleted {date}"],
    ["a named value is put in", "Deleted {date}", { date: "today" }, "Deleted today"],
    ["numbers become text", "{count} items", { count: 3 }, "3 items"],
    ["every occurrence is replaced", "{a}-{a}", { a: 1 }, "1-1"],
    ["only word characters make a placeholder", "{not a name} {ok_1}", { ok_1: "y" }, "{not a name} y"],
    ["values are not interpolated again", "{a}", { a: "{b}", b: "no" }, "{b}"],
  ])("%s", (_, text, values, expected) => {
    expect(interpolate(text, values)).toBe(expected);
  });
});

describe("translate", () => {
  it("follows the current language", () => {
    expect(translate("app.untitled")).toBe("Untitled");
    setCurrentLanguage("de");
    expect(translate("app.untitled")).toBe("Ohne Titel");
    expect(translate("sidebar.deletedAt", { date: "1.2.2026" })).toBe("Gelöscht am 1.2.2026");
  });

  it("answers a key missing everywhere with the key itself", () => {
    setCurrentLanguage("de");
    expect(translate("sidebar.noSuchKey")).toBe("sidebar.noSuchKey");
  });

  it("fills the singular or plural text by count", () => {
    const message = (count: number) => translateIn("en", pluralKey("sidebar.emptyBinMessage", count), { count });
    expect(message(1)).toBe("Permanently delete 1 item from the bin?\nThis cannot be undone.");
    expect(message(3)).toBe("Permanently delete 3 items from the bin?\nThis cannot be undone.");
    expect(message(0)).toBe("Permanently delete 0 items from the bin?\nThis cannot be undone.");
  });
});

describe("resolveLanguage", () => {
  it.each([
    ["auto", "de-AT", "de"],
    ["auto", "DE", "de"],
    ["auto", "en-US", "en"],
    ["auto", "fr-FR", "en"],
    ["auto", undefined, "en"],
    ["auto", "", "en"],
    ["de", "en-US", "de"],
    ["en", "de-DE", "en"],
  ])("%s with the system reporting %s is %s", (setting, reported, expected) => {
    expect(resolveLanguage(setting, reported)).toBe(expected);
  });
});
