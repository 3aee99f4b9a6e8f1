import { describe, expect, it } from "vitest";
import { editorMenuPosition } from "./editorMenuPlacement";

describe("editor context menu placement", () => {
  const viewport = { width: 1000, height: 800 };
  it.each([
    ["opens at the pointer", { x: 100, y: 120 }, 1, { x: 100, y: 120 }],
    ["keeps 230 from the right edge and 260 from the bottom", { x: 990, y: 790 }, 1, { x: 770, y: 540 }],
    ["never closer than 4 to the top left", { x: 0, y: 1 }, 1, { x: 4, y: 4 }],
    ["divides by the zoom factor", { x: 300, y: 200 }, 2, { x: 150, y: 100 }],
    ["keeps inside the zoomed window", { x: 990, y: 790 }, 1.25, { x: 570, y: 380 }],
    ["treats a broken zoom as 1", { x: 100, y: 100 }, Number.NaN, { x: 100, y: 100 }],
  ])("%s", (_, pointer, zoom, expected) => {
    expect(editorMenuPosition(pointer, zoom, viewport)).toEqual(expected);
  });
});
