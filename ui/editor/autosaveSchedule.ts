// When an editor's waiting change goes to disk. A pause in typing saves it; so does
// steady typing that never pauses, a little later, so that a crash or a killed
// process loses at most the last moments of typing rather than everything since
// the last pause.

/** Quiet time after the last change before the document is saved. */
export const AUTOSAVE_DELAY_MS = 600;
/** While changes keep coming, the longest a change waits: counted from the first change not yet saved. */
export const AUTOSAVE_LONGEST_WAIT_MS = 2000;

export interface AutosaveTiming {
  quietMs: number;
  longestWaitMs: number;
}

const isThenable = (value: unknown): value is PromiseLike<unknown> =>
  typeof value === "object" && value !== null && typeof (value as { then?: unknown }).then === "function";

/**
 * Calls the `save` given with the changes once a change has waited long enough: `quietMs`
 * after the last change, or `longestWaitMs` after the first change since the last save,
 * whichever comes first.
 *
 * One save at a time: what a save returns is waited for, and a save that comes due while the
 * one before still runs starts the moment that one is done (with everything typed meanwhile),
 * so a slow disk or a busy machine never stacks up copies of the same page.
 *
 * `save` hands over the waiting change and reports it with `saved`; saves the owner makes on its
 * own (a page switch, the window closing) report there too, so the clocks start over after them.
 */
export class AutosaveSchedule {
  private m_quiet: ReturnType<typeof setTimeout> | undefined;
  private m_longest: ReturnType<typeof setTimeout> | undefined;
  // The save handed over last, until it is done.
  private m_running: PromiseLike<unknown> | null = null;
  // A save came due while the one before still ran.
  private m_due = false;
  private m_save: () => unknown = () => undefined;

  constructor(private readonly timing: AutosaveTiming = { quietMs: AUTOSAVE_DELAY_MS, longestWaitMs: AUTOSAVE_LONGEST_WAIT_MS }) {}

  /** A change arrived that is not saved yet; `save` hands over every change so far when it is due. */
  changed(save: () => unknown): void {
    this.m_save = save;
    if (this.m_due) return;
    clearTimeout(this.m_quiet);
    this.m_quiet = setTimeout(this.fire, this.timing.quietMs);
    this.m_longest ??= setTimeout(this.fire, this.timing.longestWaitMs);
  }

  /** Every change so far was handed to a save; `result` is what that save returned (waited for when it is a promise). */
  saved(result: unknown): void {
    this.clear();
    this.m_due = false;
    if (!isThenable(result)) return;
    const running = result;
    this.m_running = running;
    const done = () => {
      if (this.m_running !== running) return;
      this.m_running = null;
      if (this.m_due) {
        this.m_due = false;
        this.m_save();
      }
    };
    running.then(done, done);
  }

  /** Nothing is due any more (the waiting change was dropped, or the owner saves it itself). */
  cancel(): void {
    this.clear();
    this.m_due = false;
  }

  private clear() {
    clearTimeout(this.m_quiet);
    clearTimeout(this.m_longest);
    this.m_quiet = undefined;
    this.m_longest = undefined;
  }

  private readonly fire = () => {
    this.clear();
    if (this.m_running !== null) {
      this.m_due = true;
      return;
    }
    this.m_save();
  };
}
