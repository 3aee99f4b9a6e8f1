// The stack of what stands over the page: dialogs, sheets and menus. While one is
// open the keyboard belongs to the top one alone: a key aimed anywhere else (the
// editor, the tree, the body after a click on something that takes no focus) is
// dropped before any handler sees it, Escape closes the top layer and nothing
// below it, and focus that wanders out of a dialog is brought back in. One set of
// window listeners serves every layer, so no dialog keeps its own.

export interface LayerOptions {
  /** The layer's box: keys aimed inside it reach their target. */
  element: () => HTMLElement | null;
  /** Escape, while this layer is the top one. */
  onEscape: () => void;
  /**
   * Dialogs keep the focus inside (Tab goes round, focus that leaves is brought back);
   * menus leave it where it was and only keep the keys from it.
   */
  trapFocus: boolean;
  /** Where the focus was when the layer opened gets it back when the layer closes. */
  returnFocus: boolean;
  /** Where the focus was before the layer was drawn, when a field in it has taken the focus since. */
  opener?: FocusSnapshot;
}

export interface FocusSnapshot {
  element: Element | null;
  ranges: Range[];
}

export interface Layer {
  close(): void;
}

interface Entry extends LayerOptions {
  /** The box as it was when the layer opened: a closing layer's box may be gone already. */
  box: HTMLElement | null;
  returnTo: FocusSnapshot;
  /** A menu whose focus was moved elsewhere on purpose since it opened: the keys go with it. */
  released: boolean;
}

const layers: Entry[] = [];

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.tabIndex >= 0);
}

function boxOf(entry: Entry): HTMLElement | null {
  return entry.element() ?? entry.box;
}

function inside(entry: Entry, target: EventTarget | null): boolean {
  const box = boxOf(entry);
  return !!box && target instanceof Node && box.contains(target);
}

function topTrap(): number {
  for (let index = layers.length - 1; index >= 0; index--) if (layers[index]!.trapFocus) return index;
  return -1;
}

/** Brings the focus into the top dialog, when it is not in a layer already. */
function focusTopTrap(): void {
  const index = topTrap();
  if (index < 0) return;
  const active = document.activeElement;
  if (layers.slice(index).some((entry) => inside(entry, active))) return;
  const box = boxOf(layers[index]!);
  if (!box) return;
  (focusables(box)[0] ?? box).focus({ preventScroll: true });
  dropOutsideSelection(box);
}

function cycleTab(event: KeyboardEvent, box: HTMLElement): void {
  const items = focusables(box);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const active = document.activeElement;
  const within = active instanceof Node && box.contains(active);
  if (event.shiftKey && (!within || active === first || active === box)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!within || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

/** The layer that holds the keys: the top one, below any menu whose focus moved on. */
function holder(): Entry | undefined {
  for (let index = layers.length - 1; index >= 0; index--) if (!layers[index]!.released) return layers[index];
  return undefined;
}

function onKey(event: KeyboardEvent): void {
  const last = layers[layers.length - 1];
  if (!last) return;
  if (event.type === "keydown" && event.key === "Escape" && !event.isComposing) {
    event.preventDefault();
    event.stopPropagation();
    last.onEscape();
    return;
  }
  const top = holder();
  if (!top) return;
  if (!inside(top, event.target)) {
    event.preventDefault();
    event.stopPropagation();
    return;
  }
  const box = boxOf(top);
  if (!box) return;
  if (!top.trapFocus) {
    if (event.type !== "keyup" && writesOutside(event, box)) event.preventDefault();
    return;
  }
  dropOutsideSelection(box);
  if (event.type === "keydown" && event.key === "Tab") cycleTab(event, box);
}

const EDITABLE = "input, textarea, select";

/**
 * A menu leaves the caret in the page (its actions may work on what is selected there), but in
 * WebKit a key pressed on a menu's button writes into that caret. Only what the button itself
 * does with a key gets through: Tab, and Enter or Space to press it.
 */
function writesOutside(event: KeyboardEvent, box: HTMLElement): boolean {
  const target = event.target;
  if (!(target instanceof HTMLElement) || target.isContentEditable || target.matches(EDITABLE)) return false;
  const anchor = window.getSelection()?.anchorNode ?? null;
  if (anchor === null || box.contains(anchor)) return false;
  const holder = anchor instanceof HTMLElement ? anchor : anchor.parentElement;
  if (!holder?.isContentEditable && !(holder?.matches(EDITABLE) ?? false)) return false;
  if (event.key === "Tab") return false;
  const presses = event.key === "Enter" || event.key === " ";
  return !(presses && target.closest('button, a[href], [role="menuitem"]'));
}

/**
 * WebKit types into the selection, not into the focused element: with the focus on a dialog's
 * panel and the caret still in the page, a key would write into the page. The selection goes
 * while the dialog holds the keys (it was taken when the dialog opened, to be given back).
 */
export function dropOutsideSelection(box: HTMLElement): void {
  const selection = window.getSelection();
  if (selection && selection.rangeCount > 0 && !(selection.anchorNode && box.contains(selection.anchorNode))) selection.removeAllRanges();
}

function onFocusIn(event: FocusEvent): void {
  // A menu does not own the focus: moved elsewhere while it is open (by Tab, or by the page
  // itself), the focus takes the keys along.
  const top = layers[layers.length - 1];
  if (top && !top.trapFocus && !inside(top, event.target)) top.released = true;
  const index = topTrap();
  if (index < 0 || layers.slice(index).some((entry) => inside(entry, event.target))) return;
  focusTopTrap();
}

const KEY_EVENTS = ["keydown", "keypress", "keyup"] as const;

// On the window's capture phase: before every listener of the document and the page.
function listen(on: boolean): void {
  const method = on ? "addEventListener" : "removeEventListener";
  for (const type of KEY_EVENTS) window[method](type, onKey as EventListener, true);
  window[method]("focusin", onFocusIn as EventListener, true);
}

/** The focused element and the selection, to be given back later. */
export function focusSnapshot(): FocusSnapshot {
  const selection = window.getSelection();
  const ranges = selection ? Array.from({ length: selection.rangeCount }, (_, index) => selection.getRangeAt(index).cloneRange()) : [];
  return { element: document.activeElement, ranges };
}

function giveBack(entry: Entry, box: HTMLElement | null): void {
  const active = document.activeElement;
  // An action of the layer may have put the focus somewhere on purpose (a field to rename in,
  // another dialog): only focus left in the layer, or lost with it, goes back.
  const lost = active === null || active === document.body || (box !== null && box.contains(active)) || !active.isConnected;
  if (!lost) return;
  const { element, ranges } = entry.returnTo;
  if (element instanceof HTMLElement && element.isConnected) {
    element.focus({ preventScroll: true });
    // Focusing an editable text alone would put its caret at the start.
    const selection = window.getSelection();
    if (element.isContentEditable && selection && ranges.length > 0) {
      selection.removeAllRanges();
      for (const range of ranges) selection.addRange(range);
    }
  }
  focusTopTrap();
}

/** How many dialogs are open: the layers that keep the focus (menus do not count). */
export function openDialogCount(): number {
  return layers.filter((entry) => entry.trapFocus).length;
}

/** Puts a layer on the stack; the caller closes it when it goes. */
export function openLayer(options: LayerOptions): Layer {
  const box = options.element();
  const entry: Entry = { ...options, box, returnTo: options.opener ?? focusSnapshot(), released: false };
  if (layers.length === 0) listen(true);
  // A layer opened in the same render as one inside it (a dialog that opens with a
  // confirmation showing) goes below it: the inner one was drawn over it.
  const above = layers.findIndex((other) => {
    const otherBox = boxOf(other);
    return !!box && !!otherBox && otherBox !== box && box.contains(otherBox);
  });
  if (above < 0) layers.push(entry);
  else layers.splice(above, 0, entry);
  let open = true;
  return {
    close() {
      if (!open) return;
      open = false;
      const box = boxOf(entry);
      const at = layers.indexOf(entry);
      const wasTop = at === layers.length - 1;
      layers.splice(at, 1);
      // Layers over this one that would give the focus back into it give it where this one would.
      for (const other of layers.slice(at)) {
        const back = other.returnTo.element;
        if (!(back instanceof Node) || !back.isConnected || (box !== null && box.contains(back))) other.returnTo = entry.returnTo;
      }
      if (layers.length === 0) listen(false);
      if (entry.returnFocus && wasTop) giveBack(entry, box);
    },
  };
}
