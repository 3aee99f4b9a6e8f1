// Keeps the keyboard inside a modal panel while it is open and gives the focus
// back to where it was when the panel goes.

import { useEffect, useEffectEvent, useMemo, type KeyboardEvent, type RefObject } from "react";

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.tabIndex >= 0);
}

export interface FocusTrap {
  onKeyDown: (event: KeyboardEvent) => void;
  /** True when the target sits in another modal dialog, one opened over the panel. */
  coveredBy: (target: EventTarget | null) => boolean;
}

export function useFocusTrap(panel: RefObject<HTMLElement | null>, initial: () => HTMLElement | null): FocusTrap {
  const first = useEffectEvent(() => (initial() ?? panel.current)?.focus());
  const trap = useMemo<FocusTrap>(() => {
    const coveredBy = (target: EventTarget | null) => {
      if (!(target instanceof Element) || !panel.current) return false;
      const modal = target.closest('[aria-modal="true"]');
      return modal !== null && modal !== panel.current;
    };
    return {
      coveredBy,
      onKeyDown(event) {
        if (event.key !== "Tab" || !panel.current) return;
        const items = focusables(panel.current);
        if (items.length === 0) return;
        const firstItem = items[0]!;
        const lastItem = items[items.length - 1]!;
        const active = document.activeElement;
        if (event.shiftKey && (active === firstItem || !panel.current.contains(active))) {
          event.preventDefault();
          lastItem.focus();
        } else if (!event.shiftKey && (active === lastItem || !panel.current.contains(active))) {
          event.preventDefault();
          firstItem.focus();
        }
      },
    };
  }, [panel]);

  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    first();
    // Focus that wanders out (a click on the overlay, a tab out of the window and back)
    // is brought back, unless a dialog over this one holds it.
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target;
      if (!panel.current || (target instanceof Node && panel.current.contains(target)) || trap.coveredBy(target)) return;
      (focusables(panel.current)[0] ?? panel.current).focus();
    };
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("focusin", onFocusIn);
      if (before?.isConnected) before.focus();
    };
  }, [panel, trap]);

  return trap;
}
