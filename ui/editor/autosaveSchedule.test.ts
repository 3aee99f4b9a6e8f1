import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTOSAVE_DELAY_MS, AUTOSAVE_LONGEST_WAIT_MS, AutosaveSchedule } from "./autosaveSchedule";

function deferred() {
  let resolve!: () => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<void>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/**
 * An owner as the editor is one: a change marks it dirty, and a save hands the change over
 * and reports it. Records the times saves start; `answer` decides what each save returns.
 */
function owner(answer: () => unknown = () => undefined) {
  const starts: number[] = [];
  let dirty = false;
  const schedule = new AutosaveSchedule();
  const save = () => {
    if (!dirty) return schedule.cancel();
    dirty = false;
    starts.push(Date.now());
    schedule.saved(answer());
  };
  return {
    starts,
    schedule,
    change() {
      dirty = true;
      schedule.changed(save);
    },
    /** A change every `every` ms from now for `during` ms (the first one now). */
    typeSteadily(every: number, during: number) {
      for (let t = 0; t < during; t += every) {
        this.change();
        vi.advanceTimersByTime(every);
      }
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe("when the autosave saves", () => {
  it("keeps the documented timing", () => {
    expect([AUTOSAVE_DELAY_MS, AUTOSAVE_LONGEST_WAIT_MS]).toEqual([600, 2000]);
  });

  // Times of the saves, in ms from the first change.
  it.each([
    { what: "one change: after the quiet time", every: 1000, during: 1, saves: [600] },
    { what: "a short burst: the quiet time after its last change", every: 100, during: 1000, saves: [1500] },
    { what: "changes just inside the quiet time: at most 2 s after the first", every: 550, during: 2800, saves: [2000, 3350] },
    { what: "steady typing: every 2 s, each counted from the first change after a save", every: 100, during: 6500, saves: [2000, 4000, 6000, 7000] },
    { what: "typing slower than the quiet time: after each change", every: 700, during: 1400, saves: [600, 1300] },
  ])("$what", ({ every, during, saves }) => {
    const page = owner();
    page.typeSteadily(every, during);
    vi.advanceTimersByTime(5000);
    expect(page.starts).toEqual(saves);
  });

  it("counts the longest wait from the first change after a pause, not from the save before it", () => {
    const page = owner();
    page.change();
    vi.advanceTimersByTime(3000);
    expect(page.starts).toEqual([600]);
    page.typeSteadily(100, 2500);
    expect(page.starts).toEqual([600, 5000]);
  });

  it("starts the clocks over after a save the owner made itself", () => {
    const page = owner();
    page.typeSteadily(100, 1500);
    // Say, a page switch: the waiting change goes at once.
    page.schedule.saved(undefined);
    page.typeSteadily(100, 1500);
    expect(page.starts).toEqual([]);
    vi.advanceTimersByTime(600);
    expect(page.starts).toEqual([3500]);
  });

  it("saves nothing once cancelled", () => {
    const page = owner();
    page.typeSteadily(100, 1500);
    page.schedule.cancel();
    vi.advanceTimersByTime(5000);
    expect(page.starts).toEqual([]);
  });
});

describe("one save at a time", () => {
  it("starts no save while the one before runs, and the waiting one as soon as it is done", async () => {
    const running = [deferred(), deferred()];
    let call = 0;
    const page = owner(() => running[call++]!.promise);
    page.typeSteadily(100, 2000);
    expect(page.starts).toEqual([2000]);
    // The first save is slow: typing goes on past the next longest wait, and past a pause.
    page.typeSteadily(100, 3000);
    vi.advanceTimersByTime(1000);
    expect(page.starts).toEqual([2000]);
    vi.setSystemTime(9000);
    running[0]!.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(page.starts).toEqual([2000, 9000]);
    // Nothing typed since that save: the second finishing starts none.
    running[1]!.resolve();
    await vi.advanceTimersByTimeAsync(5000);
    expect(page.starts).toEqual([2000, 9000]);
  });

  it("goes on after a save that failed", async () => {
    const first = deferred();
    let call = 0;
    const page = owner(() => (call++ === 0 ? first.promise : undefined));
    page.typeSteadily(100, 2500);
    first.reject(new Error("disk full"));
    await vi.advanceTimersByTimeAsync(0);
    expect(page.starts).toEqual([2000]);
    page.typeSteadily(100, 2000);
    expect(page.starts).toEqual([2000, 4000]);
  });

  it("lets a save made while another runs take over the waiting", async () => {
    const first = deferred();
    const closing = deferred();
    let call = 0;
    const page = owner(() => (call++ === 0 ? first.promise : undefined));
    page.typeSteadily(100, 2000);
    page.typeSteadily(100, 2100);
    // The owner saves by itself (the window closes) while the first still runs.
    page.schedule.saved(closing.promise);
    page.change();
    vi.advanceTimersByTime(2500);
    first.resolve();
    await vi.advanceTimersByTimeAsync(0);
    // Still one save running (the owner's): the change after it waits for that one.
    expect(page.starts).toEqual([2000]);
    vi.setSystemTime(10_000);
    closing.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(page.starts).toEqual([2000, 10_000]);
  });
});
