// Menus and pop-ups on the stack of layers (see `modalLayers.ts`): while one is open no key
// reaches the page behind it, and Escape closes it before anything below. The focus stays
// where it was.

import { useEffectEvent, useLayoutEffect, type RefObject } from "react";
import { openLayer } from "./modalLayers";

export function useLayer(box: RefObject<HTMLElement | null>, onEscape: () => void, open = true): void {
  const escape = useEffectEvent(() => onEscape());
  useLayoutEffect(() => {
    if (!open) return;
    const layer = openLayer({ element: () => box.current, onEscape: () => escape(), trapFocus: false, returnFocus: false });
    return () => layer.close();
  }, [box, open]);
}
