import type { AnyKey } from "../foundations/translate";
import { strokedIcon } from "../foundations/PageIcon";

export type HintStyle = "info" | "success" | "warning" | "danger";

export const HINT_STYLES: readonly { style: HintStyle; label: AnyKey; color: string }[] = [
  { style: "info", label: "hint.info", color: "#3b82f6" },
  { style: "success", label: "hint.success", color: "#22c55e" },
  { style: "warning", label: "hint.warning", color: "#f59e0b" },
  { style: "danger", label: "hint.danger", color: "#ef4444" },
];

/** A stored style outside the four reads as "info"; the stored value stays until the user picks one. */
export function effectiveHintStyle(stored: unknown): HintStyle {
  return HINT_STYLES.some((entry) => entry.style === stored) ? (stored as HintStyle) : "info";
}

export function hintColor(style: HintStyle): string {
  return HINT_STYLES.find((entry) => entry.style === style)!.color;
}

// Each style's picture: an outline (a circle, or a path) and the marks inside it.
const SHAPES: Record<HintStyle, { circle: boolean; paths: string[] }> = {
  info: { circle: true, paths: ["M12 16v-4", "M12 8h.01"] },
  success: { circle: true, paths: ["m9 12 2 2 4-4"] },
  warning: { circle: false, paths: ["m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3", "M12 9v4", "M12 17h.01"] },
  danger: { circle: false, paths: ["M7.86 2h8.28L22 7.86v8.28L16.14 22H7.86L2 16.14V7.86z", "M12 8v4", "M12 16h.01"] },
};

export function HintIcon({ style, size }: { style: HintStyle; size: number }) {
  const { circle, paths } = SHAPES[style];
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={hintColor(style)}
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden
    >
      {circle && <circle cx="12" cy="12" r="10" />}
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

/** The same picture as `HintIcon`, as a plain element for what is drawn outside React. */
export function hintIconElement(style: HintStyle, size: number): SVGSVGElement {
  const { circle, paths } = SHAPES[style];
  return strokedIcon({ size, stroke: hintColor(style), paths, ring: circle });
}
