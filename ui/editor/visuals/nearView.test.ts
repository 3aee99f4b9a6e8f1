import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { whenNear } from "./nearView";

// The engine's intersection observer does not run here: a stand-in records what it is asked to
// watch, and the test plays the engine's part by reporting entries.
class FakeObserver {
  static made: FakeObserver[] = [];
  watched = new Set<Element>();
  disconnected = false;
  constructor(
    readonly report: (entries: { target: Element; isIntersecting: boolean }[]) => void,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.made.push(this);
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {
    this.disconnected = true;
    this.watched.clear();
  }
}

const afterPaint = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
const box = () => document.body.appendChild(document.createElement("div"));

beforeEach(() => {
  FakeObserver.made = [];
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

describe("whenNear", () => {
  it("watches every visual of a page with one observer, widened well beyond the visible part", () => {
    const stops = [box(), box(), box()].map((element) => whenNear(element, () => {}));
    expect(FakeObserver.made).toHaveLength(1);
    expect(FakeObserver.made[0]!.watched.size).toBe(3);
    expect(FakeObserver.made[0]!.options.rootMargin).toBe("1200px 0px");
    for (const stop of stops) stop();
  });

  it("calls back once for the element that came near, after the next paint, and keeps watching the others", async () => {
    const [near, far] = [box(), box()];
    const calls: string[] = [];
    const stopNear = whenNear(near, () => calls.push("near"));
    const stopFar = whenNear(far, () => calls.push("far"));
    const observer = FakeObserver.made[0]!;

    observer.report([
      { target: near, isIntersecting: true },
      { target: far, isIntersecting: false },
    ]);
    observer.report([{ target: near, isIntersecting: true }]);
    expect(calls).toEqual([]);
    expect([...observer.watched]).toEqual([far]);
    await afterPaint();
    expect(calls).toEqual(["near"]);

    // Stopping after the call is harmless; the last stop lets the observer go.
    stopNear();
    expect(observer.disconnected).toBe(false);
    stopFar();
    expect(observer.disconnected).toBe(true);
    observer.report([{ target: far, isIntersecting: true }]);
    await afterPaint();
    expect(calls).toEqual(["near"]);
  });

  it("calls those that came near together nearest the visible part first, whatever order the engine reports them in", async () => {
    const at = (top: number) => {
      const element = box();
      element.getBoundingClientRect = () => ({
        top,
        bottom: top + 100,
        left: 0,
        right: 100,
        width: 100,
        height: 100,
        x: 0,
        y: top,
        toJSON: () => ({}),
      });
      return element;
    };
    const above = at(-500);
    const first = at(20);
    const second = at(300);
    const below = at(window.innerHeight + 900);
    const calls: string[] = [];
    const stops = [
      whenNear(below, () => calls.push("below")),
      whenNear(second, () => calls.push("second")),
      whenNear(above, () => calls.push("above")),
      whenNear(first, () => calls.push("first")),
    ];
    FakeObserver.made[0]!.report([below, second, above, first].map((target) => ({ target, isIntersecting: true })));
    await afterPaint();
    // Both visible ones by their place on the page, then the one above (400 away) before the one below (900).
    expect(calls).toEqual(["first", "second", "above", "below"]);
    for (const stop of stops) stop();
  });

  it("starts a new observer for a page watched again after the last one stopped", () => {
    whenNear(box(), () => {})();
    const stop = whenNear(box(), () => {});
    expect(FakeObserver.made).toHaveLength(2);
    expect(FakeObserver.made[1]!.disconnected).toBe(false);
    stop();
  });

  it("calls back at once where the engine has no intersection observer", () => {
    vi.stubGlobal("IntersectionObserver", undefined);
    const onNear = vi.fn();
    whenNear(box(), onNear);
    expect(onNear).toHaveBeenCalledTimes(1);
  });
});
