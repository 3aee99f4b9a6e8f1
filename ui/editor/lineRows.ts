// The line-number gutter numbers logical lines, not screen rows: a wrapped line
// gets one number at its first row. Positions come from caret measurements,
// which fail for empty lines, so those are placed from their measured neighbours.

export interface LineMeasure {
  /** Top and bottom of the caret before the line's first character; none for an empty line or a failed measurement. */
  start?: { top: number; bottom: number };
  /** Top of the caret at the line's end, when it could be measured. */
  endTop?: number;
  /** Top of the caret at the line's own start, used only when nothing else places the line. */
  fallbackTop?: number;
}

export interface LineRow {
  number: number;
  top: number;
  height: number;
}

/** The logical lines of a code text: an empty code has one, a trailing "\n" adds an empty last one. */
export function logicalLines(code: string): string[] {
  return code.split("\n");
}

/**
 * One row per logical line that can be placed. `lineHeight` is the computed
 * line height of the block (already multiplied by the zoom factor); when it is
 * not a positive finite number the measured row height is the step instead.
 */
export function computeLineRows(measures: readonly LineMeasure[], lineHeight: number): LineRow[] {
  const firstMeasured = measures.find((m) => m.start);
  const measuredHeight = firstMeasured?.start ? firstMeasured.start.bottom - firstMeasured.start.top : undefined;
  const step = Number.isFinite(lineHeight) && lineHeight > 0 ? lineHeight : (measuredHeight ?? 0);
  const height = measuredHeight ?? step;

  const rows: LineRow[] = [];
  measures.forEach((measure, index) => {
    let top: number | undefined = measure.start?.top;
    const startTop = (j: number) => measures[j]?.start?.top;
    if (top === undefined) {
      const next = measures.findIndex((m, j) => j > index && !!m.start);
      if (next !== -1) {
        top = startTop(next)! - step * (next - index);
      } else {
        let previous = -1;
        for (let j = index - 1; j >= 0; j--) {
          if (measures[j]?.start) {
            previous = j;
            break;
          }
        }
        if (previous !== -1) {
          top = (measures[previous]?.endTop ?? startTop(previous)!) + step * (index - previous);
        } else {
          top = measure.fallbackTop;
        }
      }
    }
    if (top !== undefined) rows.push({ number: index + 1, top, height });
  });
  return rows;
}
