import type { EditorView } from "@tiptap/pm/view";
import { computeLineRows, logicalLines, type LineMeasure, type LineRow } from "./lineRows";

export interface CodeBlockPlace {
  id: string;
  language: string;
  pickerTop: number;
  pickerLeft: number;
  gutter?: { left: number; width: number; fontSize: number; rows: LineRow[] };
}

/**
 * Where the picker and gutter of every code block go, in the page column's own
 * pixels (screen distances from its top left corner divided by the zoom factor).
 * A measurement that fails leaves out that row, never the whole block.
 */
export function measureCodeBlocks(view: EditorView, column: HTMLElement, zoom: number, numbered: ReadonlySet<string>): CodeBlockPlace[] {
  const origin = column.getBoundingClientRect();
  const places: CodeBlockPlace[] = [];
  view.state.doc.descendants((node, pos) => {
    if (node.type.name !== "blockContainer") return true;
    const content = node.firstChild;
    if (content?.type.name !== "codeBlock") return true;
    const id = String(node.attrs.id);
    const block = view.nodeDOM(pos);
    if (!(block instanceof HTMLElement)) return true;
    const contentElement = block.querySelector<HTMLElement>('[data-content-type="codeBlock"]') ?? block;
    const blockRect = block.getBoundingClientRect();
    const place: CodeBlockPlace = {
      id,
      language: String(content.attrs.language ?? "text"),
      pickerTop: (blockRect.top - origin.top) / zoom + 5,
      pickerLeft: (blockRect.left - origin.left) / zoom + 10,
    };
    if (numbered.has(id)) {
      const contentRect = contentElement.getBoundingClientRect();
      const style = getComputedStyle(contentElement);
      const code = contentElement.querySelector("code");
      const pre = contentElement.querySelector("pre") ?? contentElement;
      const fontSize = code ? parseFloat(getComputedStyle(code).fontSize) : NaN;
      const lineHeight = parseFloat(getComputedStyle(pre).lineHeight) * zoom;
      const measures = measureLines(view, pos + 2, content.textContent, (top) => (top - origin.top) / zoom);
      place.gutter = {
        left: (contentRect.left - origin.left) / zoom,
        width: parseFloat(style.paddingLeft) || 0,
        fontSize: Number.isFinite(fontSize) ? fontSize : 12,
        rows: computeLineRows(measures, lineHeight / zoom),
      };
    }
    places.push(place);
    return true;
  });
  return places;
}

function measureLines(view: EditorView, start: number, code: string, toColumn: (top: number) => number): LineMeasure[] {
  const coords = (pos: number, side: number) => {
    try {
      return view.coordsAtPos(pos, side);
    } catch {
      return undefined;
    }
  };
  const measures: LineMeasure[] = [];
  let offset = 0;
  for (const line of logicalLines(code)) {
    const at = start + offset;
    if (line.length > 0) {
      const first = coords(at, 1);
      const end = coords(at + line.length, -1);
      measures.push({
        start: first ? { top: toColumn(first.top), bottom: toColumn(first.bottom) } : undefined,
        endTop: end ? toColumn(end.top) : undefined,
      });
    } else {
      const own = coords(at, 1);
      measures.push({ fallbackTop: own ? toColumn(own.top) : undefined });
    }
    offset += line.length + 1;
  }
  return measures;
}
