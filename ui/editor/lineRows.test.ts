import { describe, expect, it } from "vitest";
import { computeLineRows, logicalLines } from "./lineRows";

const at = (top: number, height = 20) => ({ start: { top, bottom: top + height }, endTop: top });

describe("logical lines", () => {
  it.each([
    ["", [""]],
    ["a\n", ["a", ""]],
    ["a\n\nb", ["a", "", "b"]],
  ])("%j has lines %j", (code, lines) => {
    expect(logicalLines(code)).toEqual(lines);
  });
});

describe("line rows", () => {
  it("places an empty middle line one step above the next measured line", () => {
    const rows = computeLineRows([at(10), {}, at(50)], 20);
    expect(rows).toEqual([
      { number: 1, top: 10, height: 20 },
      { number: 2, top: 30, height: 20 },
      { number: 3, top: 50, height: 20 },
    ]);
  });

  it("gives a wrapped line one number and the next number at the next logical line", () => {
    // The first line wraps over three screen rows: its end is two rows lower.
    const rows = computeLineRows([{ start: { top: 0, bottom: 20 }, endTop: 40 }, at(60)], 20);
    expect(rows.map((row) => [row.number, row.top])).toEqual([
      [1, 0],
      [2, 60],
    ]);
  });

  it("places trailing empty lines below the end of the last measured line", () => {
    const rows = computeLineRows([{ start: { top: 0, bottom: 20 }, endTop: 40 }, {}, {}], 20);
    expect(rows.map((row) => row.top)).toEqual([0, 60, 80]);
  });

  it("falls back to the measured row height as step when the line height cannot be read", () => {
    const rows = computeLineRows([at(0, 18), {}, at(36, 18)], Number.NaN);
    expect(rows.map((row) => row.top)).toEqual([0, 18, 36]);
  });

  it("uses a line's own caret position when nothing is measured, and leaves out a line with none", () => {
    const rows = computeLineRows([{ fallbackTop: 5 }, {}], 20);
    expect(rows).toEqual([{ number: 1, top: 5, height: 20 }]);
  });
});
