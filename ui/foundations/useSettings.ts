import { useCallback, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { changeSettings, loadSettings, type Settings } from "./settings";
import { applySettings, detectMac, effectiveTheme, systemPrefersDark, watchSystemDark, type EffectiveTheme } from "./theme";

/**
 * The settings record as component state. Every change merges a patch into the
 * current record, makes it current and saves it at once.
 */
export function useSettings(initial?: Settings): [Settings, (patch: Partial<Settings>) => void] {
  const [settings, setSettings] = useState<Settings>(() => initial ?? loadSettings());
  // Patches arriving in one event (a drag, say) must build on each other, not on a stale render.
  const current = useRef(settings);
  const update = useCallback((patch: Partial<Settings>) => {
    current.current = changeSettings(current.current, patch);
    setSettings(current.current);
  }, []);
  return [settings, update];
}

/** The system's dark-mode preference, followed live. */
export function useSystemDark(): boolean {
  return useSyncExternalStore(watchSystemDark, systemPrefersDark, () => true);
}

/** Applies the settings to the root element whenever they or the system preference change. */
export function useAppliedSettings(root: HTMLElement | null, settings: Settings, isFullscreen = false): EffectiveTheme {
  const dark = useSystemDark();
  useLayoutEffect(() => {
    if (root) applySettings(root, settings, { systemPrefersDark: dark, isMac: detectMac(), isFullscreen });
  }, [root, settings, dark, isFullscreen]);
  return effectiveTheme(settings.theme, dark);
}
