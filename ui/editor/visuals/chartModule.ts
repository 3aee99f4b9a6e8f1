// The charting component, in its own chunk: only the chart kinds and parts the
// chart block draws, with SVG output. Loaded when the first chart is drawn.
import { BarChart, LineChart, PieChart, ScatterChart } from "echarts/charts";
import { GridComponent, LegendComponent, TooltipComponent } from "echarts/components";
import * as echarts from "echarts/core";
import { SVGRenderer } from "echarts/renderers";
import type { ChartOption } from "./chartOption";

echarts.use([BarChart, LineChart, PieChart, ScatterChart, GridComponent, LegendComponent, TooltipComponent, SVGRenderer]);

export { buildOption } from "./chartOption";
export { CHART_TYPES, DEFAULT_CHART_SPEC } from "./chartSpec";

/** What the block needs of a chart: draw a complete option, follow its element's size, go away. */
export interface ChartInstance {
  draw(option: ChartOption): void;
  resize(): void;
  dispose(): void;
}

export function createChart(element: HTMLElement): ChartInstance {
  const chart = echarts.init(element, null, { renderer: "svg" });
  return {
    // notMerge: what the last option had and this one hasn't (a legend, a series) must go.
    draw: (option) => chart.setOption(option, { notMerge: true }),
    resize: () => chart.resize(),
    dispose: () => chart.dispose(),
  };
}
