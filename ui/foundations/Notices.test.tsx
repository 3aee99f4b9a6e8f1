import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "./LanguageContext";
import { NOTICE_TIMEOUT_MS, NoticeHost, currentNotices, dismissNotice, showNotice, type NoticeHandle, type NoticeInput } from "./Notices";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  act(() => {
    for (const notice of currentNotices()) dismissNotice(notice.id);
  });
  cleanup();
  vi.useRealTimers();
});

function host(language = "en") {
  render(
    <LanguageContext.Provider value={language}>
      <NoticeHost />
    </LanguageContext.Provider>,
  );
  return screen.getByTestId("notices");
}

const show = (input: NoticeInput) => act(() => showNotice(input));
const messages = () => screen.queryAllByTestId("notice-message").map((element) => element.textContent);

describe("notice live region", () => {
  it("is a polite status region before the first notice arrives, and holds the notices", () => {
    const region = host();
    expect(region.getAttribute("role")).toBe("status");
    expect(region.getAttribute("aria-live")).toBe("polite");
    expect(region.getAttribute("aria-label")).toBe("Notifications");
    expect(region.children).toHaveLength(0);
    show({ message: "Exported to /home/a/b.zip" });
    expect(within(region).getByText("Exported to /home/a/b.zip")).toBeTruthy();
  });

  it("speaks German when the interface does", () => {
    const region = host("de");
    show({ message: "x", onCancel: () => {} });
    expect(region.getAttribute("aria-label")).toBe("Benachrichtigungen");
    expect(screen.getByTestId("notice-cancel").textContent).toBe("Abbrechen");
  });

  it("keeps the newest three", () => {
    host();
    for (const message of ["one", "two", "three", "four"]) show({ message });
    expect(messages()).toEqual(["two", "three", "four"]);
  });
});

describe("notice timing", () => {
  it.each([
    ["a plain notice", { message: "done" }, NOTICE_TIMEOUT_MS, true],
    ["a notice with its own time", { message: "done", timeout: 2000 }, 2000, true],
    ["work in progress", { message: "importing", progress: { done: 1, total: 4 } }, NOTICE_TIMEOUT_MS * 10, false],
    ["work that can be cancelled", { message: "importing", onCancel: () => {} }, NOTICE_TIMEOUT_MS * 10, false],
    ["a notice told to stay", { message: "stay", timeout: 0 }, NOTICE_TIMEOUT_MS * 10, false],
  ])("%s", (_name, input: NoticeInput, wait, goes) => {
    host();
    show(input);
    act(() => vi.advanceTimersByTime(wait - 1));
    expect(messages()).toEqual([input.message]);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual(goes ? [] : [input.message]);
  });

  it("does not run out while the pointer is on it, and starts afresh when it leaves", () => {
    host();
    show({ message: "done" });
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS - 100));
    fireEvent.mouseEnter(screen.getByTestId("notice"));
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS * 2));
    expect(messages()).toEqual(["done"]);
    fireEvent.mouseLeave(screen.getByTestId("notice"));
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS - 1));
    expect(messages()).toEqual(["done"]);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual([]);
  });

  it("counts down once its work has ended", () => {
    host();
    let handle: NoticeHandle | undefined;
    act(() => {
      handle = showNotice({ message: "importing", progress: { done: 0, total: null }, onCancel: () => {} });
    });
    act(() => handle!.update({ message: "imported", progress: undefined, onCancel: undefined }));
    expect(messages()).toEqual(["imported"]);
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS));
    expect(messages()).toEqual([]);
  });
});

describe("notice buttons", () => {
  it("runs its action (Undo) once and goes", () => {
    host();
    const undo = vi.fn();
    show({ message: 'Moved "Plans" to the bin', action: { label: "Undo", run: undo } });
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(undo).toHaveBeenCalledTimes(1);
    expect(messages()).toEqual([]);
    // Its timer went with it: nothing fires later.
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS));
    expect(undo).toHaveBeenCalledTimes(1);
  });

  it("leaves the action undone when the notice runs out or is dismissed", () => {
    host();
    const undo = vi.fn();
    show({ message: "a", action: { label: "Undo", run: undo } });
    show({ message: "b", action: { label: "Undo", run: undo } });
    fireEvent.click(screen.getAllByRole("button", { name: "Dismiss" })[1]!);
    expect(messages()).toEqual(["a"]);
    fireEvent.keyDown(screen.getByTestId("notice"), { key: "Escape" });
    act(() => vi.advanceTimersByTime(NOTICE_TIMEOUT_MS));
    expect(messages()).toEqual([]);
    expect(undo).not.toHaveBeenCalled();
  });

  it("cancels work in progress, which has no dismiss button to lose it by", () => {
    host();
    const cancel = vi.fn();
    show({ message: "importing", progress: { done: 2, total: 9 }, onCancel: cancel });
    expect(screen.queryByRole("button", { name: "Dismiss" })).toBeNull();
    const bar = screen.getByRole("progressbar") as HTMLProgressElement;
    expect([bar.value, bar.max]).toEqual([2, 9]);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(cancel).toHaveBeenCalledTimes(1);
    expect(messages()).toEqual([]);
  });

  it("shows unknown progress as an indeterminate bar", () => {
    host();
    show({ message: "reading", progress: { done: 0, total: null } });
    expect(screen.getByRole("progressbar").hasAttribute("value")).toBe(false);
  });
});
