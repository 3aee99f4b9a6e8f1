import type { EditorView } from "@tiptap/pm/view";
import { clientRectScale } from "../foundations/theme";
import { codeBlockPositions } from "./extensions";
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
 * pixels (distances from its top left corner in the column's layout pixels,
 * whichever pixels the engine reports boxes in under the zoom).
 * A measurement that fails leaves out that row, never the whole block.
 */
export function measureCodeBlocks(view: EditorView, column: HTMLElement, zoom: number, numbered: ReadonlySet<string>): CodeBlockPlace[] {
  const positions = codeBlockPositions(view.state);
  // Nothing to place: no layout forced ahead of the frame's own.
  if (positions.length === 0) return [];
  const origin = column.getBoundingClientRect();
  const scale = clientRectScale(origin.width, column.offsetWidth, zoom);
  const places: CodeBlockPlace[] = [];
  for (const pos of positions) {
    const node = view.state.doc.nodeAt(pos);
    const content = node?.firstChild;
    if (!node || node.type.name !== "blockContainer" || content?.type.name !== "codeBlock") continue;
    const id = String(node.attrs.id);
    const block = view.nodeDOM(pos);
    if (!(block instanceof HTMLElement)) continue;
    const contentElement = block.querySelector<HTMLElement>('[data-content-type="codeBlock"]') ?? block;
    const blockRect = block.getBoundingClientRect();
    const place: CodeBlockPlace = {
      id,
      language: String(content.attrs.language ?? "text"),
      pickerTop: (blockRect.top - origin.top) / scale + 5,
      pickerLeft: (blockRect.left - origin.left) / scale + 10,
    };
    if (numbered.has(id)) {
      const contentRect = contentElement.getBoundingClientRect();
      const style = getComputedStyle(contentElement);
      const code = contentElement.querySelector("code");
      const pre = contentElement.querySelector("pre") ?? contentElement;
      const fontSize = code ? parseFloat(getComputedStyle(code).fontSize) : NaN;
      const lineHeight = parseFloat(getComputedStyle(pre).lineHeight);
      const measures = code ? measureLines(code, content.textContent, (top) => (top - origin.top) / scale) : [];
      place.gutter = {
        left: (contentRect.left - origin.left) / scale,
        width: parseFloat(style.paddingLeft) || 0,
        fontSize: Number.isFinite(fontSize) ? fontSize : 12,
        rows: computeLineRows(measures, lineHeight),
      };
    }
    places.push(place);
  }
  return places;
}

/** The text node and offset holding the character at `index` of an element's text. */
function charAt(root: Element, index: number): { node: Text; offset: number } | undefined {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (index < seen + node.length) return { node, offset: index - seen };
    seen += node.length;
  }
  return undefined;
}

/**
 * The screen box of one character. A single character never wraps, but WebKit
 * also reports the end of the previous row for a character that starts a row,
 * so the last box is the character's own.
 */
function charBox(root: Element, index: number): DOMRect | undefined {
  const at = charAt(root, index);
  if (!at) return undefined;
  const range = document.createRange();
  range.setStart(at.node, at.offset);
  range.setEnd(at.node, at.offset + 1);
  const boxes = range.getClientRects();
  return boxes.length ? boxes[boxes.length - 1] : undefined;
}

function measureLines(code: Element, text: string, toColumn: (top: number) => number): LineMeasure[] {
  const measures: LineMeasure[] = [];
  let offset = 0;
  for (const line of logicalLines(text)) {
    if (line.length > 0) {
      const first = charBox(code, offset);
      const last = charBox(code, offset + line.length - 1);
      measures.push({
        start: first ? { top: toColumn(first.top), bottom: toColumn(first.bottom) } : undefined,
        endTop: last ? toColumn(last.top) : undefined,
      });
    } else {
      const own = charBox(code, offset);
      measures.push({ fallbackTop: own ? toColumn(own.top) : undefined });
    }
    offset += line.length + 1;
  }
  return measures;
}
