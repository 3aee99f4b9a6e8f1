// The chart block's stored specification and the edits its panel makes. Plain
// data only: the charting component is loaded separately, on first draw.
import { DEFAULT_CHART_SPEC } from "../visualDefaults";
import type { TranslationKey } from "../../foundations/translate";

export { DEFAULT_CHART_SPEC };

export type Cell = unknown;

export interface ChartOptions {
  legend?: boolean;
  stacked?: boolean;
  valueColumn?: string;
  xTitle?: string;
  yTitle?: string;
  [other: string]: unknown;
}

export interface ChartSpec {
  type: string;
  data: { columns: unknown[]; rows: unknown[] };
  options?: ChartOptions;
  [other: string]: unknown;
}

export const CHART_TYPES: readonly { type: string; label: TranslationKey }[] = [
  { type: "bar", label: "visuals.typeBar" },
  { type: "line", label: "visuals.typeLine" },
  { type: "area", label: "visuals.typeArea" },
  { type: "pie", label: "visuals.typePie" },
  { type: "scatter", label: "visuals.typeScatter" },
];

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * The stored text as a spec when it is JSON with a non-empty `type` and `data`
 * holding `columns` and `rows` arrays; undefined otherwise. Anything else in it
 * (cells of any kind, unknown types, extra members) is taken as it is.
 */
export function parseSpecLoose(text: unknown): ChartSpec | undefined {
  if (typeof text !== "string") return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    // Text that isn't JSON is simply not a chart: the caller falls back to the default chart.
    return undefined;
  }
  if (!isObject(parsed) || typeof parsed.type !== "string" || parsed.type === "") return undefined;
  const data = parsed.data;
  if (!isObject(data) || !Array.isArray(data.columns) || !Array.isArray(data.rows)) return undefined;
  return parsed as ChartSpec;
}

/** What the block draws and edits: the stored spec when it reads, else a fresh default. */
export function effectiveSpec(text: unknown): ChartSpec {
  return parseSpecLoose(text) ?? (structuredClone(DEFAULT_CHART_SPEC) as ChartSpec);
}

/** A cell as drawn: numbers as they are, typed text read up to where it stops being a number. */
export function toNumber(value: unknown): number {
  if (typeof value === "number") return value;
  // A decimal comma is what most people outside English type; only the first one is taken as such.
  const number = parseFloat(String(value).replace(",", "."));
  return Number.isFinite(number) ? number : 0;
}

/** A label or cell as the table and the axes show it. */
export const cellText = (value: unknown): string => (value === undefined || value === null ? "" : String(value));

export const specOptions = (spec: ChartSpec): ChartOptions => (isObject(spec.options) ? spec.options : {});

export const rowCells = (row: unknown): unknown[] => (Array.isArray(row) ? row : []);

// The edits below work on a copy and return it; the block stores the copy whole.

const copyOf = (spec: ChartSpec): ChartSpec => structuredClone(spec);

export function setType(spec: ChartSpec, type: string): ChartSpec {
  const next = copyOf(spec);
  next.type = type;
  return next;
}

/** Sets one option and keeps every other member of `options`. */
export function setOption(spec: ChartSpec, name: "legend" | "stacked" | "valueColumn", value: boolean | string): ChartSpec {
  const next = copyOf(spec);
  next.options = { ...specOptions(next), [name]: value };
  return next;
}

export function renameColumn(spec: ChartSpec, column: number, name: string): ChartSpec {
  const next = copyOf(spec);
  next.data.columns[column] = name;
  return next;
}

function rowAt(spec: ChartSpec, index: number): unknown[] {
  const row = spec.data.rows[index];
  if (Array.isArray(row)) return row;
  const fresh: unknown[] = [];
  spec.data.rows[index] = fresh;
  return fresh;
}

/** Stores the typed text as it is; it is read as a number only when drawn. */
export function setCell(spec: ChartSpec, row: number, column: number, text: string): ChartSpec {
  const next = copyOf(spec);
  const cells = rowAt(next, row);
  // A short row grows with empty cells, so the text lands in its own column.
  while (cells.length < column) cells.push("");
  cells[column] = text;
  return next;
}

export function addRow(spec: ChartSpec): ChartSpec {
  const next = copyOf(spec);
  next.data.rows.push(["", ...Array.from({ length: Math.max(0, next.data.columns.length - 1) }, () => 0)]);
  return next;
}

/** Drops the last row; the only row left stays (the copy comes back unchanged). */
export function removeLastRow(spec: ChartSpec): ChartSpec {
  const next = copyOf(spec);
  if (next.data.rows.length > 1) next.data.rows.pop();
  return next;
}

/** "A" for 1, "Z" for 26, then "AA", "AB"… as spreadsheet columns go. */
function columnLetters(count: number): string {
  let letters = "";
  for (let n = count; n > 0; n = Math.floor((n - 1) / 26)) letters = String.fromCharCode(65 + ((n - 1) % 26)) + letters;
  return letters;
}

/** The name Add series gives: "Series C" on a chart of three columns. */
export const nextSeriesName = (spec: ChartSpec): string => "Series " + columnLetters(spec.data.columns.length);

export function addSeries(spec: ChartSpec): ChartSpec {
  const next = copyOf(spec);
  const column = next.data.columns.length;
  next.data.columns.push(nextSeriesName(spec));
  next.data.rows.forEach((_, index) => {
    const cells = rowAt(next, index);
    while (cells.length < column) cells.push("");
    cells.splice(column, 0, 0);
  });
  return next;
}

/** Drops the last series and its cells; undefined when only the label column and one series are left. */
export function removeLastSeries(spec: ChartSpec): ChartSpec | undefined {
  if (spec.data.columns.length <= 2) return undefined;
  const next = copyOf(spec);
  next.data.columns.pop();
  const column = next.data.columns.length;
  for (const row of next.data.rows) if (Array.isArray(row)) row.splice(column, 1);
  return next;
}
