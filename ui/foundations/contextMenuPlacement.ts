/** The width every menu is taken to have when it is placed. */
export const MENU_WIDTH = 200;

/** Estimated height of a menu: separators count as items. */
export function menuHeight(itemCount: number): number {
  return 40 + 32 * itemCount;
}

export interface Viewport {
  width: number;
  height: number;
}

/**
 * Where a menu opened at a pointer position goes, in the root element's own
 * (zoomed) pixels: pointer positions arrive unzoomed, so they are divided by the
 * zoom factor first, then the menu is kept inside the window and off the edges.
 */
export function placeContextMenu(pointer: { x: number; y: number }, itemCount: number, zoom: number, viewport: Viewport): { x: number; y: number } {
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  const x = Math.max(4, Math.min(pointer.x / z, viewport.width / z - MENU_WIDTH));
  const y = Math.max(4, Math.min(pointer.y / z, viewport.height / z - menuHeight(itemCount)));
  return { x, y };
}
