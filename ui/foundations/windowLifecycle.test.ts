import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { countKeyEvents, flushPendingSaves, INPUT_STALL_MS, keyEventsTaken, registerPendingSave } from "./windowLifecycle";

const press = (type: "keydown" | "keyup" = "keydown") => document.body.dispatchEvent(new KeyboardEvent(type, { key: "a", bubbles: true }));

describe("the close-time flush", () => {
  beforeAll(() => countKeyEvents(window));
  afterEach(() => vi.useRealTimers());

  it("counts key events even when a handler below stops them", () => {
    const before = keyEventsTaken();
    const stop = (event: Event) => event.stopPropagation();
    document.body.addEventListener("keydown", stop);
    press();
    press("keyup");
    document.body.removeEventListener("keydown", stop);
    expect(keyEventsTaken()).toBe(before + 2);
  });

  it("saves only once the page has taken in every key event the host sent", async () => {
    const sent = keyEventsTaken() + 3;
    const seenAtSave: number[] = [];
    const unregister = registerPendingSave(() => seenAtSave.push(keyEventsTaken()));
    const flushing = flushPendingSaves({ keyEvents: sent });
    press();
    press("keyup");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(seenAtSave).toEqual([]);
    press();
    await flushing;
    unregister();
    expect(seenAtSave).toEqual([sent]);
  });

  it("saves what it has once no key event has come for a while", async () => {
    vi.useFakeTimers();
    const saved = vi.fn();
    const unregister = registerPendingSave(saved);
    const flushing = flushPendingSaves({ keyEvents: keyEventsTaken() + 5 });
    press();
    await vi.advanceTimersByTimeAsync(INPUT_STALL_MS - 1);
    expect(saved).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await vi.runAllTimersAsync();
    await flushing;
    unregister();
    expect(saved).toHaveBeenCalledOnce();
  });
});
