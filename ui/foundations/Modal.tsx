// The one modal of the interface: a dark overlay over the window and a panel on it.
// The panel holds the keyboard while it is open (see `modalLayers.ts`): keys go to
// it alone, Tab goes round inside it, Escape closes the top one only, and the focus
// goes back where it was when it closes. Only a press on the overlay around the
// panel closes it; a press anywhere in the panel's box never does, even where the
// panel's content lets the pointer through.

import {
  useEffect,
  useEffectEvent,
  useLayoutEffect,
  useRef,
  useState,
  type HTMLAttributes,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { dropOutsideSelection, focusSnapshot, openLayer } from "./modalLayers";
import { zoomFactor } from "./theme";
import "./dialogs.css";

export interface ModalProps extends Omit<HTMLAttributes<HTMLDivElement>, "role"> {
  /** Escape, and a press on the overlay. Closing is the caller's business: it removes the modal. */
  onClose: () => void;
  /** The overlay's classes: "fv-overlay" and its variants. */
  overlayClassName?: string;
  overlayTestId?: string;
  role?: "dialog" | "alertdialog";
  /** What takes the focus when the modal opens; else a field that took it itself, else the panel. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** False where the caller puts the focus back itself. */
  returnFocus?: boolean;
  children: ReactNode;
}

/**
 * Whether a pointer position (as the web view reports it, unzoomed) falls in a box. Offsets
 * are in the root's own zoomed pixels in every engine, unlike client rectangles.
 */
function pointInBox(box: HTMLElement, event: MouseEvent): boolean {
  const z = zoomFactor(box.closest(".app"));
  let left = 0;
  let top = 0;
  for (let element: HTMLElement | null = box; element; element = element.offsetParent as HTMLElement | null) {
    left += element.offsetLeft;
    top += element.offsetTop;
  }
  const x = event.clientX / z;
  const y = event.clientY / z;
  return box.offsetWidth > 0 && x >= left && x < left + box.offsetWidth && y >= top && y < top + box.offsetHeight;
}

export function Modal({
  onClose,
  overlayClassName = "fv-overlay",
  overlayTestId,
  role = "dialog",
  initialFocus,
  returnFocus = true,
  children,
  ...panel
}: ModalProps) {
  const box = useRef<HTMLDivElement>(null);
  // Taken while the modal is first drawn: a field of it that takes the focus on mounting
  // does so before any effect of the modal runs.
  const [opener] = useState(focusSnapshot);
  const close = useEffectEvent(() => onClose());
  const focusFirst = useEffectEvent(() => {
    const own = box.current;
    if (!own) return;
    const active = document.activeElement;
    if (!(active instanceof Node && own.contains(active))) (initialFocus?.current ?? own).focus({ preventScroll: true });
    dropOutsideSelection(own);
  });

  // On the stack before the window is painted, so no key slips past between the two.
  useLayoutEffect(() => {
    const layer = openLayer({ element: () => box.current, onEscape: () => close(), trapFocus: true, returnFocus, opener });
    return () => layer.close();
  }, [returnFocus, opener]);

  useEffect(() => focusFirst(), []);

  const onOverlayDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    // The press stays where it is: focus does not leave the panel for the overlay.
    event.preventDefault();
    if (box.current && pointInBox(box.current, event)) return;
    onClose();
  };

  return (
    <div className={overlayClassName} data-testid={overlayTestId} onMouseDown={onOverlayDown}>
      <div ref={box} role={role} aria-modal="true" tabIndex={-1} {...panel}>
        {children}
      </div>
    </div>
  );
}
