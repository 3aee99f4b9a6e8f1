import { describe, expect, it } from "vitest";
import { buildOptionFor, scatterTooltip, type ChartTheme } from "./chartOption";
import { effectiveSpec, renameColumn, type ChartSpec } from "./chartSpec";

const theme: ChartTheme = {
  fg: "rgb(1, 1, 1)",
  muted: "rgb(2, 2, 2)",
  border: "rgb(3, 3, 3)",
  card: "rgb(4, 4, 4)",
  bg: "rgb(5, 5, 5)",
  font: "Test Sans",
  palette: ["rgb(10, 0, 0)", "rgb(20, 0, 0)"],
};

// The option's members are unions of every chart kind's shape; the tests read them loosely.
type Loose = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
const build = (spec: ChartSpec): Loose => buildOptionFor(spec, theme) as Loose;
const chart = (type: string, columns: string[], rows: unknown[][], options?: ChartSpec["options"]): ChartSpec => ({
  type,
  data: { columns, rows },
  ...(options ? { options } : {}),
});

describe("buildOption: legend and bottom margin", () => {
  it.each([
    ["one series, legend on", chart("bar", ["L", "A"], [["Q1", 1]], { legend: true }), false, 8],
    ["two series, legend absent", chart("bar", ["L", "A", "B"], [["Q1", 1, 2]]), true, 34],
    ["two series, legend off", chart("line", ["L", "A", "B"], [["Q1", 1, 2]], { legend: false }), false, 8],
    ["scatter Name, X, Y", chart("scatter", ["Name", "X", "Y"], [["p", 1, 2]]), false, 30],
    ["scatter Name, X, Y1, Y2", chart("scatter", ["Name", "X", "Y1", "Y2"], [["p", 1, 2, 3]]), true, 52],
    ["scatter Name, X, Y1, Y2, legend off", chart("scatter", ["Name", "X", "Y1", "Y2"], [], { legend: false }), false, 30],
  ])("%s", (_, spec, legendShown, bottom) => {
    const option = build(spec);
    expect(option.legend.show).toBe(legendShown);
    if (legendShown) {
      expect(option.legend).toMatchObject({ bottom: 0, icon: "roundRect", itemWidth: 12, itemHeight: 8 });
      expect(option.legend.textStyle).toEqual({ color: theme.muted, fontFamily: "Test Sans", fontSize: 12 });
    }
    expect(option.grid).toMatchObject({ left: 8, right: 12, top: 16, bottom });
  });
});

describe("buildOption: by type", () => {
  it("sizes pie slices by the value column, and by the first series when that name is gone", () => {
    const spec = chart(
      "pie",
      ["Label", "A", "B"],
      [
        ["x", 1, "4,5"],
        [7, 2, 6],
      ],
      { valueColumn: "B" },
    );
    const pie = build(spec).series[0];
    expect(pie).toMatchObject({ type: "pie", radius: ["38%", "72%"] });
    expect(pie.data).toEqual([
      { name: "x", value: 4.5 },
      { name: "7", value: 6 },
    ]);
    expect(pie.itemStyle).toEqual({ borderColor: theme.bg, borderWidth: 2, borderRadius: 3 });
    expect(build(renameColumn(spec, 2, "C")).series[0].data.map((d: Loose) => d.value)).toEqual([1, 2]);
    // The label column never sizes slices.
    expect(build({ ...spec, options: { valueColumn: "Label" } }).series[0].data.map((d: Loose) => d.value)).toEqual([1, 2]);
    expect(build(spec).tooltip.trigger).toBe("item");
  });

  it("draws scatter series from the third column on, against the first series column", () => {
    const option = build(
      chart(
        "scatter",
        ["Name", "X", "Y1", "Y2"],
        [
          ["p", "1,5", 2, 3],
          ["", 4, "y", 6],
        ],
      ),
    );
    expect(option.series.map((s: Loose) => s.name)).toEqual(["Y1", "Y2"]);
    expect(option.series[0]).toMatchObject({ type: "scatter", symbolSize: 10, itemStyle: { borderColor: theme.bg, borderWidth: 1 } });
    expect(option.series[0].data).toEqual([
      { name: "p", value: [1.5, 2] },
      { name: "", value: [4, 0] },
    ]);
    expect(option.xAxis).toMatchObject({ type: "value", name: "X", nameLocation: "middle", nameGap: 26 });
    expect(option.yAxis).toMatchObject({ type: "value", name: "" });
    expect(build(chart("scatter", ["Name"], [], { xTitle: "Time", yTitle: "Level" }))).toMatchObject({
      xAxis: { name: "Time" },
      yAxis: { name: "Level" },
      series: [],
    });
    expect(build(chart("scatter", ["Name"], [])).xAxis.name).toBe("x");
  });

  it("writes the scatter tooltip with the label in bold, and escapes what the user typed", () => {
    expect(scatterTooltip({ name: "Alpha", seriesName: "Y1", value: [1, 2] })).toBe("<b>Alpha</b> · Y1: (1, 2)");
    expect(scatterTooltip({ name: "", seriesName: "Y1", value: [1, 2] })).toBe("Y1: (1, 2)");
    expect(scatterTooltip({ name: "<img src=x onerror=alert(1)>", seriesName: "a&b", value: [0, 0] })).toBe(
      "<b>&lt;img src=x onerror=alert(1)&gt;</b> · a&amp;b: (0, 0)",
    );
  });

  it.each([
    ["bar", false, { borderRadius: [4, 4, 0, 0], borderWidth: 0 }, undefined],
    ["bar", true, { borderRadius: 2, borderColor: theme.bg, borderWidth: 1 }, "total"],
  ])("draws %s charts (stacked: %s) with their corners and borders", (type, stacked, itemStyle, stack) => {
    const option = build(chart(type, ["L", "A", "B"], [["Q1", 1, "2"], ["Q2"]], { stacked }));
    expect(option.xAxis).toMatchObject({ type: "category", data: ["Q1", "Q2"], splitLine: { show: false } });
    expect(option.series).toHaveLength(2);
    for (const series of option.series) {
      expect(series).toMatchObject({ type: "bar", barMaxWidth: 36, itemStyle });
      expect(series.stack).toBe(stack);
    }
    expect(option.series[1].data).toEqual([2, 0]);
    expect(option.tooltip.trigger).toBe("axis");
  });

  it.each([
    ["line", false, false, undefined],
    ["line", true, false, undefined],
    ["area", false, true, undefined],
    ["area", true, true, "total"],
    ["radar", true, false, undefined],
  ])("draws %s (stacked: %s) as lines, filled: %s", (type, stacked, filled, stack) => {
    const option = build(chart(type, ["L", "A", "B"], [["Q1", 1, 2]], { stacked }));
    for (const series of option.series) {
      expect(series).toMatchObject({ type: "line", smooth: false, symbol: "circle", symbolSize: 7, lineStyle: { width: 2 } });
      expect(series.areaStyle).toEqual(filled ? { opacity: 0.22 } : undefined);
      expect(series.stack).toBe(stack);
    }
  });

  it("draws a stored spec without rows as the default chart", () => {
    const option = build(effectiveSpec('{"type":"line","data":{"columns":["L","A"]}}'));
    expect(option.series.map((s: Loose) => [s.type, s.name, s.data])).toEqual([
      ["bar", "Series A", [4, 7, 5]],
      ["bar", "Series B", [2, 4, 6]],
    ]);
  });

  it("colours everything from the theme", () => {
    const option = build(chart("bar", ["L", "A"], [["Q1", 1]], { xTitle: "Quarter" }));
    expect(option.color).toEqual(theme.palette);
    expect(option.textStyle).toEqual({ color: theme.muted, fontFamily: "Test Sans", fontSize: 12 });
    expect(option.tooltip).toMatchObject({
      backgroundColor: theme.card,
      borderColor: theme.border,
      textStyle: { color: theme.fg, fontFamily: "Test Sans", fontSize: 12 },
    });
    expect(option.yAxis).toMatchObject({
      axisLine: { lineStyle: { color: theme.border } },
      axisTick: { show: false },
      axisLabel: { color: theme.muted, fontFamily: "Test Sans", fontSize: 12 },
      splitLine: { lineStyle: { color: theme.border, opacity: 0.35 } },
      nameTextStyle: { color: theme.muted, fontFamily: "Test Sans", fontSize: 12 },
    });
    expect(option.xAxis.name).toBe("Quarter");
  });
});
