import { useEffect, useRef } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import type { TranslationKey } from "../../foundations/translate";
import {
  CHART_TYPES,
  addRow,
  addSeries,
  cellText,
  removeLastRow,
  removeLastSeries,
  renameColumn,
  rowCells,
  setCell,
  setOption,
  setType,
  specOptions,
  type ChartSpec,
} from "./chartSpec";

// Seen by the panel, never by the editor around it: keys would edit or move in the
// page, a press would select the block, and a paste would land in the page itself.
const KEPT_FROM_EDITOR = ["keydown", "keyup", "keypress", "mousedown", "paste", "cut", "copy", "drop"] as const;

interface ChartPanelProps {
  spec: ChartSpec;
  onStore: (spec: ChartSpec) => void;
  onDone: () => void;
}

export function ChartPanel({ spec, onStore, onDone }: ChartPanelProps) {
  const { t } = useTranslation();
  const panelRef = useRef<HTMLDivElement>(null);
  const options = specOptions(spec);
  const columns = spec.data.columns.map(cellText);
  const rows = spec.data.rows.map(rowCells);

  // Native listeners: the editor listens on its own element, below the root where React's handlers sit.
  useEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const stop = (event: Event) => event.stopPropagation();
    for (const type of KEPT_FROM_EDITOR) panel.addEventListener(type, stop);
    return () => {
      for (const type of KEPT_FROM_EDITOR) panel.removeEventListener(type, stop);
    };
  }, []);

  // A refused edit (the last series) gives nothing to store.
  const stepButton = (action: string, label: TranslationKey, glyph: string, edit: (spec: ChartSpec) => ChartSpec | undefined) => (
    <button
      type="button"
      className="fv-visual-btn"
      data-action={action}
      title={t(label)}
      onClick={() => {
        const next = edit(spec);
        if (next) onStore(next);
      }}
    >
      {glyph}
    </button>
  );

  const selectedValueColumn = options.valueColumn === undefined ? 1 : columns.indexOf(String(options.valueColumn));

  return (
    <div className="fv-visual-panel" ref={panelRef}>
      <div className="fv-visual-row">
        <span className="fv-visual-label">{t("visuals.type")}</span>
        {CHART_TYPES.map((entry) => (
          <button
            key={entry.type}
            type="button"
            className={"fv-visual-btn" + (spec.type === entry.type ? " primary" : "")}
            data-chart-type={entry.type}
            onClick={() => onStore(setType(spec, entry.type))}
          >
            {t(entry.label)}
          </button>
        ))}
        <span className="fv-visual-spacer" />
        <label className="fv-chart-check">
          <input
            type="checkbox"
            data-option="legend"
            checked={options.legend !== false}
            onChange={(event) => onStore(setOption(spec, "legend", event.target.checked))}
          />
          {t("visuals.legend")}
        </label>
        {(spec.type === "bar" || spec.type === "area") && (
          <label className="fv-chart-check">
            <input
              type="checkbox"
              data-option="stacked"
              checked={options.stacked === true}
              onChange={(event) => onStore(setOption(spec, "stacked", event.target.checked))}
            />
            {t("visuals.stacked")}
          </label>
        )}
      </div>
      {spec.type === "pie" && columns.length > 2 && (
        <div className="fv-visual-row">
          <span className="fv-visual-label">{t("visuals.values")}</span>
          {columns.slice(1).map((name, index) => (
            <button
              key={index}
              type="button"
              className={"fv-visual-btn" + (selectedValueColumn === index + 1 ? " primary" : "")}
              data-value-column={index + 1}
              onClick={() => onStore(setOption(spec, "valueColumn", name))}
            >
              {name}
            </button>
          ))}
        </div>
      )}
      {spec.type === "scatter" && <div className="fv-visual-label fv-chart-note">{t("visuals.scatterHint", { column: columns[1] ?? "…" })}</div>}
      <div className="fv-chart-table">
        <table>
          <thead>
            <tr>
              {columns.map((name, column) => (
                <th key={column}>
                  <CellField value={name} onText={(text) => onStore(renameColumn(spec, column, text))} />
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((cells, row) => (
              <tr key={row}>
                {columns.map((_, column) => (
                  <td key={column}>
                    <CellField value={cellText(cells[column])} numeric={column > 0} onText={(text) => onStore(setCell(spec, row, column, text))} />
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="fv-visual-row">
        <span className="fv-visual-label">{t("visuals.rows")}</span>
        {stepButton("add-row", "visuals.addRow", "+", addRow)}
        {stepButton("remove-row", "visuals.removeLastRow", "−", removeLastRow)}
        <span className="fv-visual-label fv-chart-series-label">{t("visuals.series")}</span>
        {stepButton("add-series", "visuals.addSeries", "+", addSeries)}
        {stepButton("remove-series", "visuals.removeLastSeries", "−", removeLastSeries)}
        <span className="fv-visual-spacer" />
        <button type="button" className="fv-visual-btn primary" onClick={onDone}>
          {t("visuals.done")}
        </button>
      </div>
    </div>
  );
}

/**
 * One table field. Not bound to the stored value while typing: the store goes
 * through the editor and comes back a moment later, and a bound field would put
 * the caret at the end meanwhile. A value changed elsewhere (undo) is taken in.
 */
function CellField({ value, numeric = false, onText }: { value: string; numeric?: boolean; onText: (text: string) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const field = ref.current;
    // While focused, the field is where the value comes from; the panel keeps the editor's undo out of it.
    if (field && field !== document.activeElement && field.value !== value) field.value = value;
  }, [value]);
  return (
    <input
      ref={ref}
      type="text"
      defaultValue={value}
      inputMode={numeric ? "decimal" : "text"}
      spellCheck={false}
      autoComplete="off"
      onChange={(event) => onText(event.target.value)}
    />
  );
}
