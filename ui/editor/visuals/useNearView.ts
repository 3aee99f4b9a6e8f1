import { useCallback, useEffect, useState } from "react";

/** How far outside the visible part of the page a visual starts to draw. */
const NEAR_MARGIN = "1200px 0px";

/** The ancestor that actually scrolls; one that merely clips sideways computes as "auto" too, but doesn't. */
function scrollParent(element: Element): Element | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const overflow = getComputedStyle(parent).overflowY;
    const scrolls = overflow === "auto" || overflow === "scroll" || overflow === "overlay";
    if (scrolls && parent.scrollHeight > parent.clientHeight) return parent;
  }
  return null;
}

/**
 * True once the element has come near the visible part of its scrolling page,
 * and from then on. Visuals far down a long page wait until the reader gets
 * close, so the page opens as fast as its text.
 */
export function useNearView<T extends Element>(): [(element: T | null) => void, boolean] {
  const [element, setElement] = useState<T | null>(null);
  // Without the observer (older engines) everything draws at once.
  const [near, setNear] = useState(() => typeof IntersectionObserver === "undefined");
  const ref = useCallback((node: T | null) => setElement(node), []);

  useEffect(() => {
    if (!element || near) return;
    // The margin only widens the root's own box, so the root must be the page's scroller, not the window.
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { root: scrollParent(element), rootMargin: NEAR_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, near]);

  return [ref, near];
}
