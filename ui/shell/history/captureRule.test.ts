import { describe, expect, it } from "vitest";
import { captures, type CaptureInput } from "./captureRule";

const NOW = Date.UTC(2026, 11, 3, 14, 5);
const MIN = 60_000;
const HOUR = 60 * MIN;

const save = (over: Partial<CaptureInput>): CaptureInput => ({
  event: "save",
  firstSave: false,
  newestAt: NOW - MIN,
  now: NOW,
  intervalMinutes: 10,
  ...over,
});

describe("the capture rule on a save", () => {
  it.each([
    // [what, input, reasons]
    ["a page without a version, first save: the original", { firstSave: true, newestAt: null }, ["before-edit"]],
    ["a page without a version, a later save: an edit", { newestAt: null }, ["edit"]],
    ["first save, newest a day and a minute old: the original", { firstSave: true, newestAt: NOW - 24 * HOUR - MIN }, ["before-edit"]],
    ["first save, newest exactly a day old: an edit only", { firstSave: true, newestAt: NOW - 24 * HOUR }, ["edit"]],
    ["first save, newest 2 hours old: an edit, not the original", { firstSave: true, newestAt: NOW - 2 * HOUR }, ["edit"]],
    ["first save, newest 3 minutes old: nothing", { firstSave: true, newestAt: NOW - 3 * MIN }, []],
    ["later save, newest two days old: an edit, the original was kept at the first", { newestAt: NOW - 48 * HOUR }, ["edit"]],
    ["newest 11 minutes old at the default 10", { newestAt: NOW - 11 * MIN }, ["edit"]],
    ["newest exactly 10 minutes old: not older than the interval", { newestAt: NOW - 10 * MIN }, []],
    ["newest 9 minutes old", { newestAt: NOW - 9 * MIN }, []],
    ["interval 5: newest 6 minutes old", { intervalMinutes: 5, newestAt: NOW - 6 * MIN }, ["edit"]],
    ["interval 30: newest 29 minutes old", { intervalMinutes: 30, newestAt: NOW - 29 * MIN }, []],
    ["interval 30: newest 31 minutes old", { intervalMinutes: 30, newestAt: NOW - 31 * MIN }, ["edit"]],
    ["an interval that is not offered reads as 10 (7 minutes old)", { intervalMinutes: 1, newestAt: NOW - 7 * MIN }, []],
    ["an interval that is not offered reads as 10 (11 minutes old)", { intervalMinutes: Number.NaN, newestAt: NOW - 11 * MIN }, ["edit"]],
    ["a newest version an hour in the future (clock set back) counts as old", { newestAt: NOW + HOUR }, ["edit"]],
    ["a newest version a few seconds ahead counts as just taken", { newestAt: NOW + 5_000 }, []],
  ] as const)("%s", (_what, over, reasons) => {
    expect(captures(save(over)).map((capture) => capture.reason)).toEqual(reasons);
  });

  it("keeps the page as loaded for the original and the saved document for an edit", () => {
    expect(captures(save({ firstSave: true, newestAt: null }))).toEqual([{ reason: "before-edit", content: "loaded" }]);
    expect(captures(save({ newestAt: NOW - HOUR }))).toEqual([{ reason: "edit", content: "saved" }]);
  });
});

describe("the capture rule on events", () => {
  it.each([
    ["before a restore: the current page", "before-restore", { reason: "before-restore", content: "current" }],
    ["after a restore: the restored page", "after-restore", { reason: "restored", content: "restored" }],
    ["before an import into the open page: the current page", "import", { reason: "import", content: "current" }],
  ] as const)("%s, whatever the newest version's age", (_what, event, capture) => {
    for (const newestAt of [null, NOW - 5_000, NOW - 48 * HOUR]) {
      for (const firstSave of [true, false]) expect(captures({ event, firstSave, newestAt, now: NOW, intervalMinutes: 10 })).toEqual([capture]);
    }
  });
});
