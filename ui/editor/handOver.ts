// How an editor hands over the change it holds: the shell asks for it before it reads another
// page or lets the window go, and waits for the answer (the save's promise, when there is one).

/** How an editor hands over a save: `urgent` when the window is about to go. */
export interface SaveOptions {
  urgent?: boolean;
}

/** Hands over the waiting change, if any; a promise answer is the save still running. */
export type HandOver = (options?: SaveOptions) => unknown;

/** Where an editor puts its hand-over while it holds a page; returns the way to take it back. */
export type RegisterHandOver = (handOver: HandOver) => () => void;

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
