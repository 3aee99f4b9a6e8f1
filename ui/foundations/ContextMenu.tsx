import { useEffect, useEffectEvent, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { MENU_WIDTH, placeAtPoint, placeContextMenu } from "./menuPlacement";
import { useLayer } from "./useLayer";
import { zoomFactor } from "./theme";
import "./contextMenu.css";

export interface ContextMenuItem {
  /** Empty for a separator. */
  label: string;
  action?: () => void;
  disabled?: boolean;
  danger?: boolean;
  separator?: boolean;
  /** A submenu, opened to the side while the pointer is over the item. */
  children?: ContextMenuItem[];
  testId?: string;
}

export interface ContextMenuProps {
  x: number;
  y: number;
  items: ContextMenuItem[];
  onClose: () => void;
}

export function ContextMenu({ x, y, items, onClose }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const close = useEffectEvent(() => onClose());
  // The focus stays where the menu was opened from (the editor keeps its selection), but no key
  // reaches it while the menu is open; Escape closes the menu alone.
  useLayer(ref, onClose);

  // The placement works from an estimated size; a menu whose labels make it
  // larger is pulled back so that no part of it leaves the window.
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const z = zoomFactor(menu.closest(".app"));
    const place = placeAtPoint(
      { x, y },
      { width: menu.offsetWidth, height: menu.offsetHeight },
      { width: window.innerWidth / z, height: window.innerHeight / z },
    );
    menu.style.left = `${place.x}px`;
    menu.style.top = `${place.y}px`;
  }, [x, y, items]);

  useEffect(() => {
    const outside = (event: Event) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      close();
    };
    const onResize = () => close();
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("contextmenu", outside, true);
    window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("contextmenu", outside, true);
      window.removeEventListener("resize", onResize);
    };
  }, []);

  const z = typeof window === "undefined" ? 1 : zoomFactor(document.getElementById("root"));
  const openLeft = typeof window !== "undefined" && x + 2 * MENU_WIDTH > window.innerWidth / z;

  return (
    <div
      ref={ref}
      className="fv-context-menu"
      role="menu"
      data-testid="context-menu"
      style={{ left: x, top: y }}
      // Nothing inside the menu reaches the page behind it.
      onMouseDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      <MenuList items={items} onDone={onClose} openLeft={openLeft} />
    </div>
  );
}

function MenuList({ items, onDone, openLeft }: { items: ContextMenuItem[]; onDone: () => void; openLeft: boolean }) {
  const [open, setOpen] = useState<number | null>(null);
  return (
    <>
      {items.map((item, index) => {
        if (item.separator) return <div key={index} className="fv-menu-separator" role="separator" />;
        const hasChildren = !!item.children?.length;
        return (
          <div
            key={index}
            className="fv-menu-entry"
            onMouseEnter={() => setOpen(hasChildren && !item.disabled ? index : null)}
            onMouseLeave={() => setOpen((current) => (current === index ? null : current))}
          >
            <button
              type="button"
              role="menuitem"
              className={`fv-menu-item${item.danger ? " fv-menu-danger" : ""}`}
              disabled={item.disabled}
              aria-disabled={item.disabled || undefined}
              aria-haspopup={hasChildren ? "menu" : undefined}
              aria-expanded={hasChildren ? open === index : undefined}
              data-testid={item.testId}
              onClick={() => {
                if (item.disabled) return;
                if (hasChildren) {
                  setOpen(index);
                  return;
                }
                item.action?.();
                onDone();
              }}
            >
              <span className="fv-menu-label">{item.label}</span>
              {hasChildren && (
                <span className="fv-menu-chevron" aria-hidden="true">
                  ›
                </span>
              )}
            </button>
            {hasChildren && open === index && <Submenu items={item.children!} onDone={onDone} openLeft={openLeft} />}
          </div>
        );
      })}
    </>
  );
}

function Submenu({ items, onDone, openLeft }: { items: ContextMenuItem[]; onDone: () => void; openLeft: boolean }) {
  const ref = useRef<HTMLDivElement>(null);

  // A submenu opened low in the window is lifted until its last item shows.
  // Offsets are in the root's own (zoomed) pixels in every engine, unlike
  // client rectangles, so the sum up to the fixed menu is its window position.
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    let top = 0;
    for (let element: HTMLElement | null = menu; element; element = element.offsetParent as HTMLElement | null) {
      top += element.offsetTop;
    }
    const z = zoomFactor(menu.closest(".app"));
    const overflow = top + menu.offsetHeight - (window.innerHeight / z - 4);
    if (overflow > 0) menu.style.top = `${menu.offsetTop - overflow}px`;
  }, [items]);

  return (
    <div ref={ref} className={`fv-context-menu fv-submenu${openLeft ? " fv-submenu-left" : ""}`} role="menu">
      <MenuList items={items} onDone={onDone} openLeft={openLeft} />
    </div>
  );
}

interface OpenMenu {
  x: number;
  y: number;
  items: ContextMenuItem[];
}

let openMenu: OpenMenu | null = null;
const listeners = new Set<() => void>();

function publish(menu: OpenMenu | null) {
  openMenu = menu;
  for (const listener of listeners) listener();
}

/**
 * Opens the one context menu of the window at a pointer position (as the web
 * view reports it, unzoomed). Callable from code outside components.
 */
export function openContextMenu(pointer: { x: number; y: number }, items: ContextMenuItem[]): void {
  const place = placeContextMenu(pointer, items.length, zoomFactor(document.getElementById("root")), {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  publish({ ...place, items });
}

export function closeContextMenu(): void {
  publish(null);
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Draws the menu that `openContextMenu` opened; mount it once inside the root element. */
export function ContextMenuHost() {
  const menu = useSyncExternalStore(
    subscribe,
    () => openMenu,
    () => null,
  );
  if (!menu) return null;
  return <ContextMenu key={`${menu.x},${menu.y}`} x={menu.x} y={menu.y} items={menu.items} onClose={closeContextMenu} />;
}
