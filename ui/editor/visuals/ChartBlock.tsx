import { createReactBlockSpec } from "@blocknote/react";
import { DEFAULT_CHART_SPEC_TEXT } from "../visualDefaults";
import { VisualCard } from "./VisualCard";

export const chartBlockSpec = createReactBlockSpec(
  { type: "chart", propSchema: { spec: { default: DEFAULT_CHART_SPEC_TEXT } }, content: "none" },
  { render: () => <VisualCard kind="chart" /> },
);
