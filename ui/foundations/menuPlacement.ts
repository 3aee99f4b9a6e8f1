// Where every menu and pop-up of the interface goes so that all of it stays in
// the window: menus opened at the pointer (the context menus) are pulled back
// inside, pop-ups opened under a control (the hint's style menu, the code
// block's language list) open above it when there is more room there.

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

/** Space kept between a menu and the window's edges. */
const EDGE = 4;

/**
 * Where a box of the given size opened at a point goes: at the point, pulled
 * back so that it ends inside the area, and never closer than 4 to its top or left.
 */
export function placeAtPoint(point: { x: number; y: number }, size: Viewport, area: Viewport): { x: number; y: number } {
  return {
    x: Math.max(EDGE, Math.min(point.x, area.width - size.width)),
    y: Math.max(EDGE, Math.min(point.y, area.height - size.height)),
  };
}

function zoomOf(zoom: number): number {
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

/**
 * Where a menu opened at a pointer position goes, in the root element's own
 * (zoomed) pixels: pointer positions arrive unzoomed, so they are divided by the
 * zoom factor first, then the menu is kept inside the window and off the edges.
 * The size is estimated from the number of items; the menu corrects it once drawn.
 */
export function placeContextMenu(pointer: { x: number; y: number }, itemCount: number, zoom: number, viewport: Viewport): { x: number; y: number } {
  const z = zoomOf(zoom);
  return placeAtPoint(
    { x: pointer.x / z, y: pointer.y / z },
    { width: MENU_WIDTH, height: menuHeight(itemCount) },
    {
      width: viewport.width / z,
      height: viewport.height / z,
    },
  );
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface PopupPlace {
  /** Opens above the control rather than below it. */
  above: boolean;
  /** The height it may take there; a longer list scrolls. */
  maxHeight: number;
  /** How far it moves sideways from the control's left edge to stay inside. */
  shift: number;
}

/**
 * Where a pop-up of the given size opened under a control goes, all in one
 * system of coordinates: below it when it fits there, else on the side with more
 * room, no taller than that room; moved left (or right) as far as needed to end inside.
 */
export function placeUnder(control: Box, size: Viewport, bounds: Box, gap = 4, edge = EDGE): PopupPlace {
  const below = bounds.bottom - edge - (control.bottom + gap);
  const upward = control.top - gap - (bounds.top + edge);
  const above = size.height > below && upward > below;
  const room = Math.max(0, above ? upward : below);
  const right = control.left + size.width;
  let shift = right > bounds.right - edge ? bounds.right - edge - right : 0;
  if (control.left + shift < bounds.left + edge) shift = bounds.left + edge - control.left;
  return { above, maxHeight: Math.min(size.height, room), shift };
}

/** The part of the window where an element can be seen: the window, less what its scrolling or clipping ancestors cut off. */
function visibleBounds(element: Element): Box {
  const root = element.closest(".app") ?? document.documentElement;
  const outer = root.getBoundingClientRect();
  const bounds: Box = { left: outer.left, top: outer.top, right: outer.right, bottom: outer.bottom };
  for (let parent = element.parentElement; parent && parent !== root; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (style.overflowX === "visible" && style.overflowY === "visible") continue;
    const rect = parent.getBoundingClientRect();
    bounds.left = Math.max(bounds.left, rect.left);
    bounds.top = Math.max(bounds.top, rect.top);
    bounds.right = Math.min(bounds.right, rect.right);
    bounds.bottom = Math.min(bounds.bottom, rect.bottom);
  }
  return bounds;
}

/**
 * Places a drawn pop-up that sits absolutely under its positioned parent (the
 * control it opened from) so that all of it can be seen. Measured in client
 * rectangles, which are the same kind for the control, the pop-up and the
 * window in every engine; what is set goes back into the pop-up's own pixels.
 */
export function fitPopup(popup: HTMLElement, gap = 4): void {
  const control = popup.offsetParent ?? popup.parentElement;
  if (!control) return;
  Object.assign(popup.style, { top: "", bottom: "", maxHeight: "", translate: "" });
  const size = popup.getBoundingClientRect();
  if (size.height === 0 || popup.offsetHeight === 0) return;
  // Client pixels per pixel of the pop-up's own: more than 1 under zoom in some engines.
  const scale = size.height / popup.offsetHeight;
  const place = placeUnder(control.getBoundingClientRect(), size, visibleBounds(control), gap * scale, EDGE * scale);
  if (place.above) Object.assign(popup.style, { top: "auto", bottom: `calc(100% + ${gap}px)` });
  if (place.maxHeight < size.height) Object.assign(popup.style, { maxHeight: `${Math.floor(place.maxHeight / scale)}px`, overflowY: "auto" });
  if (place.shift !== 0) popup.style.translate = `${place.shift / scale}px 0`;
}
