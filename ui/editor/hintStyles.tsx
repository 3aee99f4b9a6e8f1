import type { AnyKey } from "../foundations/translate";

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

export function HintIcon({ style, size }: { style: HintStyle; size: number }) {
  const common = {
    width: size,
    height: size,
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: hintColor(style),
    strokeWidth: 2,
    strokeLinecap: "round" as const,
    strokeLinejoin: "round" as const,
    "aria-hidden": true,
  };
  switch (style) {
    case "success":
      return (
        <svg {...common}>
          <circle cx="12" cy="12" r="10" />
          <path d="m9 12 2 2 4-4" />
        </svg>
      );
    case "warning":
      return (
        <svg {...common}>
          <path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3" />
          <path d="M12 9v4" />
          <path d="M12 17h.01" />
        </svg>
      );
    case "danger":
      return (
        <svg {...common}>
          <path d="M7.86 2h8.28L22 7.86v8.28L16.14 22H7.86L2 16.14V7.86z" />
          <path d="M12 8v4" />
          <path d="M12 16h.01" />
        </svg>
      );
    default:
      return (
        <svg {...common}>
          <circle cx="12" cy="12" r="10" />
          <path d="M12 16v-4" />
          <path d="M12 8h.01" />
        </svg>
      );
  }
}
