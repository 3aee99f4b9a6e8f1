import { useEffect, useState } from "react";
import { onThemeChange } from "./visualTheme";

/** A number that grows on every theme change while `active`: a visual draws again when it changes. */
export function useThemeTick(active: boolean): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!active) return;
    return onThemeChange(() => setTick((value) => value + 1));
  }, [active]);
  return tick;
}
