import { createReactBlockSpec } from "@blocknote/react";
import { useTranslation } from "../foundations/LanguageContext";
import { DEFAULT_CHART_SPEC_TEXT, FLOWCHART_SOURCE } from "./visualDefaults";

// Diagrams and charts get their full views with their own renderers; until then
// the blocks show a quiet card and keep their source untouched.

export const diagramBlockSpec = createReactBlockSpec(
  { type: "diagram", propSchema: { source: { default: FLOWCHART_SOURCE } }, content: "none" },
  { render: () => <VisualCard kind="diagram" /> },
);

export const chartBlockSpec = createReactBlockSpec(
  { type: "chart", propSchema: { spec: { default: DEFAULT_CHART_SPEC_TEXT } }, content: "none" },
  { render: () => <VisualCard kind="chart" /> },
);

function VisualCard({ kind }: { kind: "diagram" | "chart" }) {
  const { t } = useTranslation();
  return (
    <div className="fv-visual-placeholder" data-visual={kind} contentEditable={false}>
      {t(kind === "diagram" ? "visuals.diagramTitle" : "visuals.chartTitle")}
    </div>
  );
}
