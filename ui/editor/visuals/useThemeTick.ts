import { useEffect, useState } from "react";
import { onThemeChange } from "./visualTheme";

/** A number that grows on every theme change: a visual draws again when it changes. */
export function useThemeTick(): number {
  const [tick, setTick] = useState(0);
  useEffect(() => onThemeChange(() => setTick((value) => value + 1)), []);
  return tick;
}
