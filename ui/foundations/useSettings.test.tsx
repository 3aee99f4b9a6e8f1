import { act, cleanup, render } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SETTINGS_KEY, type Settings } from "./settings";
import { useAppliedSettings, useSettings } from "./useSettings";

/**
 * The system's colour-scheme preference as the web view reports it. Test
 * windows cannot switch it, so this stands in for the platform's query.
 */
class SystemScheme extends EventTarget {
  media = "(prefers-color-scheme: dark)";
  constructor(public matches: boolean) {
    super();
  }
  set(dark: boolean) {
    this.matches = dark;
    const event = new Event("change") as Event & { matches: boolean };
    event.matches = dark;
    this.dispatchEvent(event);
  }
}

let scheme: SystemScheme;
const handle: { update: (patch: Partial<Settings>) => void } = { update: () => {} };
const update = (patch: Partial<Settings>) => handle.update(patch);

function Probe() {
  const [settings, change] = useSettings();
  useEffect(() => {
    handle.update = change;
  }, [change]);
  const theme = useAppliedSettings(document.getElementById("root"), settings);
  return <span data-testid="theme">{theme}</span>;
}

beforeEach(() => {
  localStorage.clear();
  document.body.innerHTML = '<div id="root"></div>';
  scheme = new SystemScheme(false);
  vi.spyOn(window, "matchMedia").mockImplementation(() => scheme as unknown as MediaQueryList);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const root = () => document.getElementById("root")!;

describe("settings applied to the window", () => {
  it("follow the system's dark mode live while the theme is auto", () => {
    render(<Probe />);
    expect(root().classList.contains("light")).toBe(true);
    act(() => scheme.set(true));
    expect(root().classList.contains("dark")).toBe(true);
    expect(document.body.classList.contains("dark")).toBe(true);
    act(() => update({ theme: "light" }));
    act(() => scheme.set(true));
    expect(root().classList.contains("light")).toBe(true);
  });

  it("take a burst of changes one upon the other and store each at once", () => {
    render(<Probe />);
    act(() => {
      update({ zoom: 110 });
      update({ sidebarWidth: 300 });
    });
    const stored = JSON.parse(localStorage.getItem(SETTINGS_KEY)!);
    expect(stored).toMatchObject({ zoom: 110, sidebarWidth: 300 });
    expect(root().style.getPropertyValue("--zoom")).toBe("1.1");
  });
});
