import { describe, expect, it } from "vitest";
import { translateIn } from "../../foundations/translate";
import { backupDisplayName, formatBackupTime, formatSize } from "./backupFormat";

describe("a backup's name as the list shows it", () => {
  it.each([
    ["prefix/stamp_My Notes.zip", "My Notes"],
    ["a/b/20260102T030405_Team_notes.ZIP", "Team_notes"],
    ["Plain.zip", "Plain"],
    ["no-extension", "no-extension"],
    ["stamp_", ""],
    ["folder/_Leading.zip", "Leading"],
    ["archive.zip.zip", "archive.zip"],
    ["folder/", ""],
    ["notes.zipper", "notes.zipper"],
  ])("%j reads %j", (name, shown) => {
    expect(backupDisplayName(name)).toBe(shown);
  });
});

describe("a backup's size as the list shows it", () => {
  const en = (key: string, values?: Record<string, string | number>) => translateIn("en", key, values);
  it.each([
    [0, "1 KB"],
    [1, "1 KB"],
    [511, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [1_572_864, "1.5 MB"],
    [2_621_440, "2.5 MB"],
    [-5, "1 KB"],
    [Number.NaN, "1 KB"],
  ])("%d bytes read %j", (bytes, shown) => {
    expect(formatSize(bytes, en)).toBe(shown);
  });

  it("keeps the decimal point in German", () => {
    expect(formatSize(1_572_864, (key, values) => translateIn("de", key, values))).toBe("1.5 MB");
  });
});

describe("a backup's time as the list shows it", () => {
  it("is the local date and time in the interface's language", () => {
    const stamp = "2026-03-04T05:06:07Z";
    const local = new Date(stamp).toLocaleString("de", { dateStyle: "medium", timeStyle: "short" });
    expect(formatBackupTime(stamp, "de")).toBe(local);
  });

  it("shows a time stamp that is no date as the service gave it", () => {
    expect(formatBackupTime("yesterday", "en")).toBe("yesterday");
  });
});
