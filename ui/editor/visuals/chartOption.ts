// From a chart spec to the complete option the charting component draws. Pure:
// the theme comes in as plain colours, so this runs and is tested without a
// browser or the component itself (whose types alone are used here).
import type { ComposeOption } from "echarts/core";
import type { BarSeriesOption, LineSeriesOption, PieSeriesOption, ScatterSeriesOption } from "echarts/charts";
import type { GridComponentOption, LegendComponentOption, TooltipComponentOption } from "echarts/components";
import { cellText, rowCells, specOptions, toNumber, type ChartSpec } from "./chartSpec";
import { chartPalette, normalizeColor, readThemeColors } from "./visualTheme";

export type ChartOption = ComposeOption<
  BarSeriesOption | LineSeriesOption | PieSeriesOption | ScatterSeriesOption | GridComponentOption | LegendComponentOption | TooltipComponentOption
>;

/** The theme as the charts take it: colours already normalised to "rgb(r, g, b)". */
export interface ChartTheme {
  fg: string;
  muted: string;
  border: string;
  card: string;
  bg: string;
  font: string;
  palette: string[];
}

export function currentChartTheme(): ChartTheme {
  const colors = readThemeColors();
  return {
    fg: normalizeColor(colors.foreground),
    muted: normalizeColor(colors.mutedForeground),
    border: normalizeColor(colors.border),
    card: normalizeColor(colors.card),
    bg: normalizeColor(colors.background),
    font: colors.fontUi,
    palette: chartPalette(colors.dark).map(normalizeColor),
  };
}

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);

interface ScatterPoint {
  name?: string;
  seriesName?: string;
  value?: unknown;
}

/** Label (bold) · series: (x, y). Escaped: labels are whatever the user typed, and the tooltip is HTML. */
export function scatterTooltip(point: ScatterPoint): string {
  const [x, y] = Array.isArray(point.value) ? point.value : [];
  const name = point.name ? `<b>${escapeHtml(String(point.name))}</b> · ` : "";
  return `${name}${escapeHtml(String(point.seriesName ?? ""))}: (${x}, ${y})`;
}

export function buildOptionFor(spec: ChartSpec, theme: ChartTheme): ChartOption {
  const { fg, muted, border, card, bg, font, palette } = theme;
  const options = specOptions(spec);
  const columns = spec.data.columns.map(cellText);
  const rows = spec.data.rows.map(rowCells);
  const series = columns.slice(1);
  const legendOn = options.legend !== false && series.length > 1;
  const stacked = options.stacked === true;
  const text = { color: muted, fontFamily: font, fontSize: 12 };
  const itemTrigger = spec.type === "pie" || spec.type === "scatter";

  const legend = (on: boolean): LegendComponentOption =>
    on ? { show: true, bottom: 0, textStyle: { ...text }, icon: "roundRect", itemWidth: 12, itemHeight: 8 } : { show: false };
  // The axis labels stay inside the margins, as an older "contain label" setting had them.
  const grid = (bottom: number): GridComponentOption => ({
    left: 8,
    right: 12,
    top: 16,
    bottom,
    outerBoundsMode: "same",
    outerBoundsContain: "axisLabel",
  });
  const axisStyle = {
    axisLine: { lineStyle: { color: border } },
    axisTick: { show: false },
    axisLabel: { ...text },
    splitLine: { lineStyle: { color: border, opacity: 0.35 } },
    nameTextStyle: { ...text },
  };

  const option: ChartOption = {
    color: palette,
    textStyle: { ...text },
    tooltip: {
      trigger: itemTrigger ? "item" : "axis",
      backgroundColor: card,
      borderColor: border,
      textStyle: { color: fg, fontFamily: font, fontSize: 12 },
    },
    legend: legend(legendOn),
    grid: grid(legendOn ? 34 : 8),
  };

  if (spec.type === "pie") {
    const found = options.valueColumn === undefined ? -1 : columns.indexOf(String(options.valueColumn));
    const valueColumn = found < 1 ? 1 : found;
    option.series = [
      {
        type: "pie",
        radius: ["38%", "72%"],
        data: rows.map((row) => ({ name: cellText(row[0]), value: toNumber(row[valueColumn]) })),
        label: { ...text },
        itemStyle: { borderColor: bg, borderWidth: 2, borderRadius: 3 },
      },
    ];
    return option;
  }

  if (spec.type === "scatter") {
    const scatterLegend = columns.length > 3 && options.legend !== false;
    option.legend = legend(scatterLegend);
    option.grid = grid(scatterLegend ? 52 : 30);
    option.tooltip = { ...(option.tooltip as TooltipComponentOption), formatter: (p) => scatterTooltip(p as ScatterPoint) };
    option.xAxis = {
      type: "value",
      name: options.xTitle ?? columns[1] ?? "x",
      nameLocation: "middle",
      nameGap: 26,
      ...axisStyle,
    };
    option.yAxis = { type: "value", name: options.yTitle ?? "", ...axisStyle };
    option.series = columns.slice(2).map((name, index): ScatterSeriesOption => ({
      type: "scatter",
      name,
      symbolSize: 10,
      itemStyle: { borderColor: bg, borderWidth: 1 },
      data: rows.map((row) => ({ name: cellText(row[0]), value: [toNumber(row[1]), toNumber(row[index + 2])] })),
    }));
    return option;
  }

  option.xAxis = {
    type: "category",
    data: rows.map((row) => cellText(row[0])),
    name: options.xTitle ?? "",
    ...axisStyle,
    splitLine: { show: false },
  };
  option.yAxis = { type: "value", name: options.yTitle ?? "", ...axisStyle };
  const values = (column: number) => rows.map((row) => toNumber(row[column]));

  if (spec.type === "bar") {
    option.series = series.map((name, index): BarSeriesOption => ({
      type: "bar",
      name,
      data: values(index + 1),
      ...(stacked ? { stack: "total" } : {}),
      barMaxWidth: 36,
      itemStyle: stacked ? { borderRadius: 2, borderColor: bg, borderWidth: 1 } : { borderRadius: [4, 4, 0, 0], borderWidth: 0 },
    }));
    return option;
  }

  // "line", "area", and any type this version doesn't know.
  const area = spec.type === "area";
  option.series = series.map((name, index): LineSeriesOption => ({
    type: "line",
    name,
    data: values(index + 1),
    smooth: false,
    symbol: "circle",
    symbolSize: 7,
    lineStyle: { width: 2 },
    ...(area ? { areaStyle: { opacity: 0.22 } } : {}),
    ...(area && stacked ? { stack: "total" } : {}),
  }));
  return option;
}

/** The option for a spec in the theme the interface shows right now. */
export function buildOption(spec: ChartSpec): ChartOption {
  return buildOptionFor(spec, currentChartTheme());
}
