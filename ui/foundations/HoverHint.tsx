// A hint shown while the pointer rests on an element, drawn by the page rather than the engine: the
// engine's own tooltip keeps the text it read until the pointer moves again, so a hint whose text
// changes under a resting pointer (the workspace's path after a switch) would go on showing the old
// one. Keyboard users get the same text as the element's description.

import { useEffect, useId, useRef, useState, type PointerEvent, type ReactElement } from "react";
import "./hoverHint.css";

/** How long the pointer rests before the hint shows, as the engine's own tooltips wait. */
export const HOVER_HINT_DELAY_MS = 600;

export interface HoverHintProps {
  "aria-describedby": string;
  onPointerEnter: (event: PointerEvent<HTMLElement>) => void;
  onPointerLeave: () => void;
  onPointerDown: () => void;
}

/** The props for the element the hint belongs to, and the hint to draw beside it. */
export function useHoverHint(text: string): { anchor: HoverHintProps; hint: ReactElement } {
  const id = useId();
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const hide = () => {
    window.clearTimeout(timer.current);
    setPlace(null);
  };
  const anchor: HoverHintProps = {
    "aria-describedby": id,
    onPointerEnter: (event) => {
      const element = event.currentTarget;
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => {
        const rect = element.getBoundingClientRect();
        setPlace({ left: Math.max(8, Math.min(rect.left, window.innerWidth - 488)), top: rect.bottom + 4 });
      }, HOVER_HINT_DELAY_MS);
    },
    onPointerLeave: hide,
    onPointerDown: hide,
  };
  const hint = (
    <span id={id} role="tooltip" className={place ? "fv-hover-hint" : "fv-hover-hint fv-hover-hint-hidden"} style={place ?? undefined}>
      {text}
    </span>
  );
  return { anchor, hint };
}
