/** The editor's context menu is taken to be this wide and this high when it is kept inside the window. */
const MENU_WIDTH = 230;
const MENU_HEIGHT = 260;

/**
 * Where the editor's context menu opens for a pointer position (unzoomed, as the
 * web view reports it), in the root element's own zoomed pixels.
 */
export function editorMenuPosition(
  pointer: { x: number; y: number },
  zoom: number,
  viewport: { width: number; height: number },
): { x: number; y: number } {
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  return {
    x: Math.max(4, Math.min(pointer.x / z, viewport.width / z - MENU_WIDTH)),
    y: Math.max(4, Math.min(pointer.y / z, viewport.height / z - MENU_HEIGHT)),
  };
}
