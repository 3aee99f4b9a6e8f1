import { describe, expect, it } from "vitest";
import { DEFAULT_CHART_SPEC_TEXT } from "../visualDefaults";
import {
  addRow,
  addSeries,
  effectiveSpec,
  parseSpecLoose,
  removeLastRow,
  removeLastSeries,
  renameColumn,
  setCell,
  setOption,
  setType,
  toNumber,
  type ChartSpec,
} from "./chartSpec";

const spec = (columns: unknown[], rows: unknown[], extra: Partial<ChartSpec> = {}): ChartSpec => ({
  type: "bar",
  data: { columns, rows },
  ...extra,
});

describe("toNumber", () => {
  it.each([
    ["4,5", 4.5],
    ["1,234.5", 1.234],
    ["abc", 0],
    ["12abc", 12],
    ["", 0],
    ["-3.5", -3.5],
    [" 7", 7],
    ["Infinity", 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
  ])("reads %j as %d", (cell, expected) => {
    expect(toNumber(cell)).toBe(expected);
  });

  it("returns a number unchanged", () => {
    expect(toNumber(42.25)).toBe(42.25);
    expect(toNumber(-0.5)).toBe(-0.5);
  });
});

describe("parseSpecLoose", () => {
  it.each([
    ["not JSON", "{type"],
    ["an array", "[1,2]"],
    ["no type", '{"data":{"columns":[],"rows":[]}}'],
    ["an empty type", '{"type":"","data":{"columns":[],"rows":[]}}'],
    ["no rows", '{"type":"bar","data":{"columns":["L","A"]}}'],
    ["columns not an array", '{"type":"bar","data":{"columns":"L","rows":[]}}'],
    ["no data", '{"type":"bar"}'],
  ])("refuses %s", (_, text) => {
    expect(parseSpecLoose(text)).toBeUndefined();
  });

  it("takes an unknown type and anything else it carries as they are", () => {
    const parsed = parseSpecLoose('{"type":"radar","data":{"columns":["L","A"],"rows":[["x","1,5"]]},"note":1}');
    expect(parsed).toEqual({ type: "radar", data: { columns: ["L", "A"], rows: [["x", "1,5"]] }, note: 1 });
  });

  it("gives the default chart in place of a spec that does not read, as a copy of its own", () => {
    const first = effectiveSpec("{broken");
    expect(first).toEqual(JSON.parse(DEFAULT_CHART_SPEC_TEXT));
    first.data.rows.pop();
    expect(effectiveSpec(undefined).data.rows).toHaveLength(3);
  });
});

describe("chart edits", () => {
  it.each([
    [3, "Series C"],
    [5, "Series E"],
    [26, "Series Z"],
    [27, "Series AA"],
  ])("adds a series to %d columns as %s, with 0 in every row", (count, name) => {
    const columns = ["Label", ...Array.from({ length: count - 1 }, (_, i) => `S${i}`)];
    const rows = [["Q1", ...Array.from({ length: count - 1 }, () => 1)]];
    const next = addSeries(spec(columns, rows));
    expect(next.data.columns).toHaveLength(count + 1);
    expect(next.data.columns.at(-1)).toBe(name);
    expect(next.data.rows[0]).toEqual([...rows[0]!, 0]);
  });

  it("puts the new series' zero in its own column when a row is short", () => {
    const next = addSeries(spec(["L", "A", "B"], [["Q1"]]));
    expect(next.data.rows[0]).toEqual(["Q1", "", "", 0]);
  });

  it("removes the last series with its cells, and refuses at two columns", () => {
    const three = spec(
      ["L", "A", "B"],
      [
        ["Q1", 1, 2],
        ["Q2", 3, 4],
      ],
    );
    const two = removeLastSeries(three)!;
    expect(two.data).toEqual({
      columns: ["L", "A"],
      rows: [
        ["Q1", 1],
        ["Q2", 3],
      ],
    });
    expect(removeLastSeries(two)).toBeUndefined();
    expect(three.data.columns).toHaveLength(3);
  });

  it("adds a row with an empty label and 0 per series; removes the last row but never the only one", () => {
    const one = spec(["L", "A", "B"], [["Q1", 1, 2]]);
    const two = addRow(one);
    expect(two.data.rows).toEqual([
      ["Q1", 1, 2],
      ["", 0, 0],
    ]);
    expect(removeLastRow(two).data.rows).toEqual([["Q1", 1, 2]]);
    const kept = removeLastRow(one);
    expect(kept).toEqual(one);
    expect(kept).not.toBe(one);
  });

  it("stores typed text unconverted, growing a short row to reach its column", () => {
    const start = spec(["L", "A", "B"], [["Q1", 1, 2], "broken"]);
    expect(setCell(start, 0, 1, "4,5").data.rows[0]).toEqual(["Q1", "4,5", 2]);
    expect(setCell(start, 1, 2, "7").data.rows[1]).toEqual(["", "", "7"]);
    expect(start.data.rows[0]).toEqual(["Q1", 1, 2]);
  });

  it("renames a column, the label column included", () => {
    const start = spec(["L", "A"], [["Q1", 1]]);
    expect(renameColumn(start, 0, "Quarter").data.columns).toEqual(["Quarter", "A"]);
    expect(renameColumn(start, 1, "").data.columns).toEqual(["L", ""]);
  });

  it("sets the type or one option and keeps every other member of the options", () => {
    const start = spec(["L", "A"], [["Q1", 1]], { options: { legend: true, xTitle: "Time", yTitle: "Sales" } });
    expect(setOption(start, "stacked", true).options).toEqual({ legend: true, stacked: true, xTitle: "Time", yTitle: "Sales" });
    expect(setOption(start, "legend", false).options).toEqual({ legend: false, xTitle: "Time", yTitle: "Sales" });
    expect(setOption(spec(["L", "A"], [], { options: "odd" as never }), "valueColumn", "A").options).toEqual({ valueColumn: "A" });
    expect(setType(start, "pie")).toMatchObject({ type: "pie", options: { xTitle: "Time" } });
  });
});
