import { useTranslation } from "../../foundations/LanguageContext";

// Diagrams and charts get their full views with their own renderers; until then
// the blocks show a quiet card and keep their source untouched.
export function VisualCard({ kind }: { kind: "diagram" | "chart" }) {
  const { t } = useTranslation();
  return (
    <div className="fv-visual-placeholder" data-visual={kind} contentEditable={false}>
      {t(kind === "diagram" ? "visuals.diagramTitle" : "visuals.chartTitle")}
    </div>
  );
}
