import { createReactBlockSpec } from "@blocknote/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { DEFAULT_CHART_SPEC_TEXT } from "../visualDefaults";
import type { ChartInstance } from "./chartModule";
import { effectiveSpec, type ChartSpec } from "./chartSpec";
import { ChartPanel } from "./ChartPanel";
import { NearGate } from "./NearGate";
import { VisualEditButton } from "./VisualEditButton";
import { useThemeTick } from "./useThemeTick";
import "./visuals.css";
import "./chart.css";

// Requested once: after a failed load every chart shows the same error until the interface reloads.
let chartModule: Promise<typeof import("./chartModule")> | undefined;
const loadChartModule = () => (chartModule ??= import("./chartModule"));

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export const chartBlockSpec = createReactBlockSpec(
  { type: "chart", propSchema: { spec: { default: DEFAULT_CHART_SPEC_TEXT } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <NearGate visual="chart" stage={<div className="fv-chart-host" />}>
        <ChartView
          stored={block.props.spec}
          // The whole spec, compact, in one step: the editor's undo takes it back whole.
          onStore={(spec) => editor.updateBlock(block.id, { props: { spec: JSON.stringify(spec) } })}
        />
      </NearGate>
    ),
  },
);

function ChartView({ stored, onStore }: { stored: string; onStore: (spec: ChartSpec) => void }) {
  const spec = useMemo(() => effectiveSpec(stored), [stored]);
  // Drawn again only when the spec itself changes, not when it is merely written differently.
  const specKey = useMemo(() => JSON.stringify(spec), [spec]);
  const [editing, setEditing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const chart = useRef<ChartInstance | null>(null);

  const themeTick = useThemeTick();

  useEffect(() => {
    // Set when the block is drawn again or goes away before the module arrives: this draw is then skipped.
    let overtaken = false;
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const draw = (charts: typeof import("./chartModule")) => {
      const host = hostRef.current;
      if (overtaken || !host) return;
      try {
        chart.current ??= charts.createChart(host);
        chart.current.draw(charts.buildOption(JSON.parse(specKey) as ChartSpec));
        setError(null);
      } catch (failure) {
        setError(messageOf(failure));
      }
    };
    loadChartModule().then(
      // After the next paint: a page opening with many charts shows its text first.
      (charts) => {
        frame = requestAnimationFrame(() => (timer = setTimeout(() => draw(charts), 0)));
      },
      (failure: unknown) => {
        if (!overtaken) setError(messageOf(failure));
      },
    );
    return () => {
      overtaken = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [specKey, themeTick]);

  useEffect(() => {
    const host = hostRef.current;
    const observer = host && typeof ResizeObserver !== "undefined" ? new ResizeObserver(() => chart.current?.resize()) : null;
    if (host) observer?.observe(host);
    return () => {
      observer?.disconnect();
      chart.current?.dispose();
      chart.current = null;
    };
  }, []);

  return (
    <div className="fv-visual" data-visual="chart" contentEditable={false}>
      <div className="fv-visual-stage">
        <VisualEditButton editing={editing} editLabel="visuals.editChart" onClick={() => setEditing((open) => !open)} />
        <div className="fv-chart-host" ref={hostRef} />
        {error !== null && <div className="fv-visual-error">{error}</div>}
      </div>
      {editing && <ChartPanel spec={spec} onStore={onStore} onDone={() => setEditing(false)} />}
    </div>
  );
}
