// What must happen before the window goes. The host asks through the calls declared in
// host/app/page_calls.ipc, which `installPageCalls` puts on the window: first `flushPendingSaves`,
// while it reads `keyEventsTaken` to tell a busy page from a stuck one, then `pageBackground`.
//
// On a busy machine the window holds key events that the page has not taken in
// yet: the engine hands them over one at a time, each after the page finished
// the one before. So the host tells how many key events it has handed to the
// view, and the flush first waits until the page has seen that many.
import { pageCallTimings, type PageCalls } from "./pageCalls.generated";

type Flush = () => unknown;

const flushes = new Set<Flush>();

/** Something that must be written before the window goes; returns the way to stop asking. */
export function registerPendingSave(flush: Flush): () => void {
  flushes.add(flush);
  return () => flushes.delete(flush);
}

/** How long the flush waits for the next key event before it saves what it has. */
export const INPUT_STALL_MS = pageCallTimings.inputStallMs;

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

/**
 * The colour the page is drawn on, "#rrggbb", or "" when it cannot tell. It goes through a canvas
 * because the palettes are written in colour spaces the host cannot parse; the canvas answers in
 * plain RGB. A colour the canvas does not take, or a translucent one, reports nothing.
 */
export function pageBackground(): string {
  const context = document.createElement("canvas").getContext("2d");
  if (!context || !document.body) return "";
  const sentinel = "#010203";
  const color = getComputedStyle(document.body).backgroundColor;
  context.fillStyle = sentinel;
  context.fillStyle = color;
  if (context.fillStyle === sentinel) return "";
  context.fillRect(0, 0, 1, 1);
  const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
  if (a !== 255) return "";
  return "#" + [r!, g!, b!].map((v) => v.toString(16).padStart(2, "0")).join("");
}

export const pageCalls: PageCalls = { flushPendingSaves, keyEventsTaken, pageBackground };

/** Counts key events from now on and puts the page's calls where the host looks for them. */
export function installPageCalls(target: Window): void {
  countKeyEvents(target);
  Object.assign(target, pageCalls);
}
