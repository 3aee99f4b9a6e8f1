import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeContextMenu, ContextMenu, ContextMenuHost, openContextMenu, type ContextMenuItem } from "./ContextMenu";
import { MENU_WIDTH, menuHeight, placeAtPoint, placeContextMenu, placeUnder } from "./menuPlacement";

afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
});

function items(overrides: Partial<Record<string, Partial<ContextMenuItem>>> = {}) {
  const run = vi.fn();
  const list: ContextMenuItem[] = [
    { label: "Open", action: () => run("open"), ...overrides.open },
    { label: "Locked", action: () => run("locked"), disabled: true },
    { label: "", separator: true },
    {
      label: "Zoom",
      children: [
        { label: "80%", action: () => run("80") },
        { label: "160%", action: () => run("160") },
      ],
    },
    { label: "Move to Bin", action: () => run("bin"), danger: true },
  ];
  return { run, list };
}

function show(list: ContextMenuItem[]) {
  const onClose = vi.fn();
  render(
    <div>
      <p>page behind</p>
      <ContextMenu x={10} y={20} items={list} onClose={onClose} />
    </div>,
  );
  return onClose;
}

describe("ContextMenu", () => {
  it("runs an enabled item and then closes", () => {
    const { run, list } = items();
    const onClose = show(list);
    fireEvent.click(screen.getByRole("menuitem", { name: "Open" }));
    expect(run).toHaveBeenCalledWith("open");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("does nothing for a disabled item", () => {
    const { run, list } = items();
    const onClose = show(list);
    fireEvent.click(screen.getByRole("menuitem", { name: "Locked" }));
    expect(run).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("draws separators and danger items", () => {
    const { list } = items();
    show(list);
    expect(screen.getAllByRole("separator")).toHaveLength(1);
    expect(screen.getByRole("menuitem", { name: "Move to Bin" }).className).toContain("fv-menu-danger");
  });

  it("opens a submenu while the pointer is over its item and runs its entries", () => {
    const { run, list } = items();
    const onClose = show(list);
    expect(screen.queryByRole("menuitem", { name: "160%" })).toBeNull();
    fireEvent.mouseEnter(screen.getByRole("menuitem", { name: /Zoom/ }).parentElement!);
    fireEvent.click(screen.getByRole("menuitem", { name: "160%" }));
    expect(run).toHaveBeenCalledWith("160");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes the submenu when the pointer leaves its item", () => {
    const { list } = items();
    show(list);
    const entry = screen.getByRole("menuitem", { name: /Zoom/ }).parentElement!;
    fireEvent.mouseEnter(entry);
    fireEvent.mouseLeave(entry);
    expect(screen.queryByRole("menuitem", { name: "80%" })).toBeNull();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.body, { key: "Escape" })],
    ["a click elsewhere", () => fireEvent.mouseDown(screen.getByText("page behind"))],
    ["a right-click elsewhere", () => fireEvent.contextMenu(screen.getByText("page behind"))],
    ["a window resize", () => fireEvent(window, new Event("resize"))],
  ])("closes on %s", (_, act) => {
    const onClose = show(items().list);
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps clicks inside from closing it or reaching the page", () => {
    const behind = vi.fn();
    const onClose = vi.fn();
    render(
      <div onMouseDown={behind} onClick={behind} onContextMenu={behind}>
        <ContextMenu x={0} y={0} items={items().list} onClose={onClose} />
      </div>,
    );
    const locked = screen.getByRole("menuitem", { name: "Locked" });
    fireEvent.mouseDown(locked);
    fireEvent.contextMenu(locked);
    fireEvent.click(screen.getByRole("separator"));
    expect(onClose).not.toHaveBeenCalled();
    expect(behind).not.toHaveBeenCalled();
  });
});

describe("openContextMenu", () => {
  it("shows one menu through the host and replaces it on the next open", () => {
    render(<ContextMenuHost />);
    act(() => openContextMenu({ x: 30, y: 40 }, [{ label: "First" }]));
    act(() => openContextMenu({ x: 50, y: 60 }, [{ label: "Second" }]));
    expect(screen.queryByText("First")).toBeNull();
    expect(screen.getByTestId("context-menu").style.left).toBe("50px");
    fireEvent.click(screen.getByRole("menuitem", { name: "Second" }));
    expect(screen.queryByTestId("context-menu")).toBeNull();
  });
});

describe("placeContextMenu", () => {
  const viewport = { width: 1280, height: 800 };

  it.each([0.8, 1, 1.25, 1.6])("keeps a menu opened in the bottom-right corner inside the window at zoom %s", (zoom) => {
    const count = 6;
    const place = placeContextMenu({ x: viewport.width - 2, y: viewport.height - 2 }, count, zoom, viewport);
    // In window pixels the menu's far corner is its zoomed position plus its zoomed size.
    expect((place.x + MENU_WIDTH) * zoom).toBeLessThanOrEqual(viewport.width + 1e-9);
    expect((place.y + menuHeight(count)) * zoom).toBeLessThanOrEqual(viewport.height + 1e-9);
  });

  it.each([0.8, 1, 1.6])("opens at the pointer where there is room, at zoom %s", (zoom) => {
    const place = placeContextMenu({ x: 200, y: 120 }, 3, zoom, viewport);
    expect(place.x * zoom).toBeCloseTo(200);
    expect(place.y * zoom).toBeCloseTo(120);
  });

  it("stays 4 pixels off the top and left, also when the window is smaller than the menu", () => {
    expect(placeContextMenu({ x: 0, y: 1 }, 3, 1, viewport)).toEqual({ x: 4, y: 4 });
    expect(placeContextMenu({ x: 100, y: 100 }, 30, 1, { width: 150, height: 300 })).toEqual({ x: 4, y: 4 });
  });

  it("treats a zoom that is not a positive number as none", () => {
    expect(placeContextMenu({ x: 100, y: 100 }, 1, Number.NaN, viewport)).toEqual({ x: 100, y: 100 });
    expect(placeContextMenu({ x: 100, y: 100 }, 1, 0, viewport)).toEqual({ x: 100, y: 100 });
  });
});

describe("placeAtPoint", () => {
  const area = { width: 1000, height: 800 };
  const size = { width: 230, height: 260 };
  it.each([
    ["opens at the point", { x: 100, y: 120 }, { x: 100, y: 120 }],
    ["ends inside the area on the right and at the bottom", { x: 990, y: 790 }, { x: 770, y: 540 }],
    ["never closer than 4 to the top left", { x: 0, y: 1 }, { x: 4, y: 4 }],
  ])("%s", (_, point, expected) => {
    expect(placeAtPoint(point, size, area)).toEqual(expected);
  });
});

describe("placeUnder", () => {
  const window = { left: 0, top: 0, right: 1000, bottom: 800 };
  const control = (top: number, left = 100) => ({ left, top, right: left + 80, bottom: top + 20 });
  it.each([
    ["opens below where it fits", control(100), { width: 160, height: 260 }, { above: false, maxHeight: 260, shift: 0 }],
    ["opens above near the bottom", control(700), { width: 160, height: 260 }, { above: true, maxHeight: 260, shift: 0 }],
    ["stays below when that side has more room, and scrolls", control(380), { width: 160, height: 500 }, { above: false, maxHeight: 392, shift: 0 }],
    ["opens above, no taller than the room there", control(560), { width: 160, height: 700 }, { above: true, maxHeight: 552, shift: 0 }],
    ["moves left to end inside the right edge", control(100, 900), { width: 160, height: 100 }, { above: false, maxHeight: 100, shift: -64 }],
    ["never moves past the left edge", control(100, 2), { width: 160, height: 100 }, { above: false, maxHeight: 100, shift: 2 }],
  ])("%s", (_, anchor, size, expected) => {
    expect(placeUnder(anchor, size, window)).toEqual(expected);
  });

  it("counts the room within the bounds it is given, not the whole window", () => {
    // A scrolling page column that ends 200 above the window's bottom.
    expect(placeUnder(control(500), { width: 160, height: 260 }, { ...window, bottom: 600 }).above).toBe(true);
  });
});
