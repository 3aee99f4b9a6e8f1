// Saves that must finish before the window goes: the host calls
// `window.flushPendingSaves` on close, and every live editor registers here.
//
// On a busy machine the window holds key events that the page has not taken in
// yet: the engine hands them over one at a time, each after the page finished
// the one before. So the host tells how many key events it has handed to the
// view, and the flush first waits until the page has seen that many.
type Flush = () => unknown;

const flushes = new Set<Flush>();

/** How an editor hands over a save: `urgent` when the window is about to go. */
export interface SaveOptions {
  urgent?: boolean;
}

export function registerPendingSave(flush: Flush): () => void {
  flushes.add(flush);
  return () => flushes.delete(flush);
}

/** How long the flush waits for the next key event before it saves what it has. */
export const INPUT_STALL_MS = 1000;

let keyEventsSeen = 0;
let keyEventArrived: (() => void) | null = null;

function countKeyEvent() {
  keyEventsSeen++;
  keyEventArrived?.();
}

/**
 * Counts the key events (presses and releases) that reach the page. Installed
 * once, before anything else listens, on the capture phase of the window, so
 * no handler below can hide an event from it.
 */
export function countKeyEvents(target: Window): void {
  target.addEventListener("keydown", countKeyEvent, { capture: true });
  target.addEventListener("keyup", countKeyEvent, { capture: true });
}

/** Key events the page has taken in since it loaded. */
export function keyEventsTaken(): number {
  return keyEventsSeen;
}

// Resolves once `count` key events have arrived, or when none has arrived for
// INPUT_STALL_MS (an event the page never sees must not keep the window open).
async function keyEventsReached(count: number): Promise<void> {
  while (keyEventsSeen < count) {
    const arrived = await new Promise<boolean>((resolve) => {
      const timer = setTimeout(() => resolve(false), INPUT_STALL_MS);
      keyEventArrived = () => {
        clearTimeout(timer);
        resolve(true);
      };
    });
    keyEventArrived = null;
    if (!arrived) return;
  }
}

// The editor view watches its own DOM for typed text and reads some of it back a
// moment later; its observer is not part of the view's typed interface.
interface ObservedView {
  domObserver?: { flush?: () => void };
}

/** Makes typing the editor view has shown but not yet read back part of its document. */
export function takePendingInput(view: () => unknown): void {
  try {
    (view() as ObservedView | undefined)?.domObserver?.flush?.();
  } catch {
    // No view (not mounted, or gone): the document already holds everything it has.
  }
}

export interface FlushOptions {
  /** Key events the host has handed to the page so far; the flush waits for them. */
  keyEvents?: number;
}

export async function flushPendingSaves(options: FlushOptions = {}): Promise<void> {
  if (typeof options.keyEvents === "number") await keyEventsReached(options.keyEvents);
  // The editor applies the last key's change from work queued behind its event.
  await new Promise((resolve) => setTimeout(resolve, 0));
  await Promise.allSettled([...flushes].map(async (flush) => flush()));
}
