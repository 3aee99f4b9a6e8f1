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

const afterNextPaint = (then: () => void) => requestAnimationFrame(() => setTimeout(then, 0));

/**
 * How far an element is from the visible part of its scroller (0 when it shows). Both boxes
 * are client rectangles, so they agree with each other whatever the root's zoom.
 */
function distanceFromView(element: Element, root: Element | null): number {
  const view = root ? root.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
  const box = element.getBoundingClientRect();
  if (box.bottom < view.top) return view.top - box.bottom;
  if (box.top > view.bottom) return box.top - view.bottom;
  return 0;
}

interface Watch {
  observer: IntersectionObserver;
  targets: number;
}

// One observer per scrolling page, shared by all its visuals: a long page opens with
// dozens of them, and each observer of its own costs as much as the block's text.
const watches = new Map<Element | null, Watch>();
const waiting = new Map<Element, { onNear: () => void; stop: () => void }>();

/** The scroller of a page already watched when it holds the element (the innermost), else found by walking up. */
function rootOf(element: Element): Element | null {
  let found: Element | null = null;
  for (const root of watches.keys()) {
    if (root?.contains(element) && (!found || found.contains(root))) found = root;
  }
  return found ?? scrollParent(element);
}

function watchFor(root: Element | null): Watch {
  let watch = watches.get(root);
  if (watch) return watch;
  // The margin only widens the root's own box, so the root must be the page's scroller, not the window.
  const observer = new IntersectionObserver(
    (entries) => {
      const near: { target: Element; onNear: () => void }[] = [];
      for (const entry of entries) {
        const waiter = entry.isIntersecting ? waiting.get(entry.target) : undefined;
        if (!waiter) continue;
        waiter.stop();
        near.push({ target: entry.target, onNear: waiter.onNear });
      }
      // The first report comes right after a page's first frame: the frame that would
      // show its text goes first, then everything that came near together. They draw one
      // after another, so those the user sees go first and the rest by their distance: the
      // engine reports them in the order they were watched, which is not the page's.
      if (near.length === 0) return;
      afterNextPaint(() => {
        const ranked = near.map((waiter) => ({ ...waiter, distance: distanceFromView(waiter.target, root) }));
        ranked.sort((a, b) => a.distance - b.distance || (a.target.compareDocumentPosition(b.target) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
        for (const { onNear } of ranked) onNear();
      });
    },
    { root, rootMargin: NEAR_MARGIN },
  );
  watch = { observer, targets: 0 };
  watches.set(root, watch);
  return watch;
}

/**
 * Calls `onNear` once, after the next paint once the element has come near the visible
 * part of its scrolling page (at once where the engine has no intersection observer).
 * Returns the cancel.
 */
export function whenNear(element: Element, onNear: () => void): () => void {
  if (typeof IntersectionObserver === "undefined") {
    onNear();
    return () => {};
  }
  const root = rootOf(element);
  const watch = watchFor(root);
  let stopped = false;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    waiting.delete(element);
    watch.observer.unobserve(element);
    if (--watch.targets === 0) {
      watch.observer.disconnect();
      watches.delete(root);
    }
  };
  waiting.get(element)?.stop();
  waiting.set(element, { onNear, stop });
  watch.targets++;
  watch.observer.observe(element);
  return stop;
}
