import type { BasePreset } from "./settings";

export const PALETTE_VARIABLES = [
  "background",
  "foreground",
  "card",
  "card-foreground",
  "popover",
  "popover-foreground",
  "primary",
  "primary-foreground",
  "secondary",
  "secondary-foreground",
  "muted",
  "muted-foreground",
  "destructive",
  "border",
  "input",
  "ring",
] as const;

export type PaletteVariable = (typeof PALETTE_VARIABLES)[number];
export type Palette = Readonly<Record<PaletteVariable, string>>;

/** The ten tones a preset chooses; the rest of a palette is shared or derived from them. */
interface Tones {
  background: string;
  foreground: string;
  card: string;
  primary: string;
  primaryForeground: string;
  secondary: string;
  secondaryForeground: string;
  mutedForeground: string;
  border: string;
  ring: string;
}

const DESTRUCTIVE_LIGHT = "oklch(57.7% .245 27.325)";
const DESTRUCTIVE_DARK = "oklch(70.4% .191 22.216)";
const BORDER_DARK = "oklch(100% 0 0 / 10%)";
const INPUT_DARK = "oklch(100% 0 0 / 15%)";

function light(t: Tones): Palette {
  return {
    background: t.background,
    foreground: t.foreground,
    card: t.card,
    "card-foreground": t.foreground,
    popover: t.card,
    "popover-foreground": t.foreground,
    primary: t.primary,
    "primary-foreground": t.primaryForeground,
    secondary: t.secondary,
    "secondary-foreground": t.secondaryForeground,
    muted: t.secondary,
    "muted-foreground": t.mutedForeground,
    destructive: DESTRUCTIVE_LIGHT,
    border: t.border,
    input: t.border,
    ring: t.ring,
  };
}

function dark(t: Omit<Tones, "border">): Palette {
  return { ...light({ ...t, border: BORDER_DARK }), destructive: DESTRUCTIVE_DARK, border: BORDER_DARK, input: INPUT_DARK };
}

const ok = (l: string, c: string | number, h: string | number) => `oklch(${l} ${c} ${h})`;

export const PALETTES: Readonly<Record<BasePreset, { light: Palette; dark: Palette }>> = {
  // Warm grey.
  stone: {
    light: light({
      background: ok("100%", 0, 0),
      foreground: ok("14.7%", ".004", "49.25"),
      card: ok("100%", 0, 0),
      primary: ok("21.6%", ".006", "56.043"),
      primaryForeground: ok("98.5%", ".001", "106.423"),
      secondary: ok("97%", ".001", "106.424"),
      secondaryForeground: ok("21.6%", ".006", "56.043"),
      mutedForeground: ok("55.3%", ".013", "58.071"),
      border: ok("92.3%", ".003", "48.717"),
      ring: ok("70.9%", ".01", "56.259"),
    }),
    dark: dark({
      background: ok("14.7%", ".004", "49.25"),
      foreground: ok("98.5%", ".001", "106.423"),
      card: ok("21.6%", ".006", "56.043"),
      primary: ok("92.3%", ".003", "48.717"),
      primaryForeground: ok("21.6%", ".006", "56.043"),
      secondary: ok("26.8%", ".007", "34.298"),
      secondaryForeground: ok("98.5%", ".001", "106.423"),
      mutedForeground: ok("70.9%", ".01", "56.259"),
      ring: ok("55.3%", ".013", "58.071"),
    }),
  },
  // Cool grey with a violet cast.
  zinc: {
    light: light({
      background: ok("100%", 0, 0),
      foreground: ok("14.1%", ".005", "285.823"),
      card: ok("100%", 0, 0),
      primary: ok("21%", ".006", "285.885"),
      primaryForeground: ok("98.5%", 0, 0),
      secondary: ok("96.7%", ".001", "286.375"),
      secondaryForeground: ok("21%", ".006", "285.885"),
      mutedForeground: ok("55.2%", ".016", "285.938"),
      border: ok("92%", ".004", "286.32"),
      ring: ok("70.5%", ".015", "286.067"),
    }),
    dark: dark({
      background: ok("14.1%", ".005", "285.823"),
      foreground: ok("98.5%", 0, 0),
      card: ok("21%", ".006", "285.885"),
      primary: ok("92%", ".004", "286.32"),
      primaryForeground: ok("21%", ".006", "285.885"),
      secondary: ok("27.4%", ".006", "286.033"),
      secondaryForeground: ok("98.5%", 0, 0),
      mutedForeground: ok("70.5%", ".015", "286.067"),
      ring: ok("55.2%", ".016", "285.938"),
    }),
  },
  // Blue-grey.
  slate: {
    light: light({
      background: ok("100%", 0, 0),
      foreground: ok("12.9%", ".042", "264.695"),
      card: ok("100%", 0, 0),
      primary: ok("20.8%", ".042", "265.755"),
      primaryForeground: ok("98.4%", ".003", "247.858"),
      secondary: ok("96.8%", ".007", "247.896"),
      secondaryForeground: ok("20.8%", ".042", "265.755"),
      mutedForeground: ok("55.4%", ".046", "257.417"),
      border: ok("92.9%", ".013", "255.508"),
      ring: ok("70.4%", ".04", "256.788"),
    }),
    dark: dark({
      background: ok("12.9%", ".042", "264.695"),
      foreground: ok("98.4%", ".003", "247.858"),
      card: ok("20.8%", ".042", "265.755"),
      primary: ok("92.9%", ".013", "255.508"),
      primaryForeground: ok("20.8%", ".042", "265.755"),
      secondary: ok("27.9%", ".041", "260.031"),
      secondaryForeground: ok("98.4%", ".003", "247.858"),
      mutedForeground: ok("70.4%", ".04", "256.788"),
      ring: ok("55.1%", ".027", "264.364"),
    }),
  },
  // Pure grey: no chroma at all.
  neutral: {
    light: light({
      background: ok("100%", 0, 0),
      foreground: ok("14.5%", 0, 0),
      card: ok("100%", 0, 0),
      primary: ok("20.5%", 0, 0),
      primaryForeground: ok("98.5%", 0, 0),
      secondary: ok("97%", 0, 0),
      secondaryForeground: ok("20.5%", 0, 0),
      mutedForeground: ok("55.6%", 0, 0),
      border: ok("92.2%", 0, 0),
      ring: ok("70.8%", 0, 0),
    }),
    dark: dark({
      background: ok("14.5%", 0, 0),
      foreground: ok("98.5%", 0, 0),
      card: ok("20.5%", 0, 0),
      primary: ok("92.2%", 0, 0),
      primaryForeground: ok("20.5%", 0, 0),
      secondary: ok("26.9%", 0, 0),
      secondaryForeground: ok("98.5%", 0, 0),
      mutedForeground: ok("70.8%", 0, 0),
      ring: ok("55.6%", 0, 0),
    }),
  },
  // Grey with a faint blue cast, between neutral and slate.
  gray: {
    light: light({
      background: ok("100%", 0, 0),
      foreground: ok("13%", ".028", "261.692"),
      card: ok("100%", 0, 0),
      primary: ok("21%", ".034", "264.665"),
      primaryForeground: ok("98.5%", ".002", "247.839"),
      secondary: ok("96.7%", ".003", "264.542"),
      secondaryForeground: ok("21%", ".034", "264.665"),
      mutedForeground: ok("55.1%", ".027", "264.364"),
      border: ok("92.8%", ".006", "264.531"),
      ring: ok("70.7%", ".022", "261.325"),
    }),
    dark: dark({
      background: ok("13%", ".028", "261.692"),
      foreground: ok("98.5%", ".002", "247.839"),
      card: ok("21%", ".034", "264.665"),
      primary: ok("92.8%", ".006", "264.531"),
      primaryForeground: ok("21%", ".034", "264.665"),
      secondary: ok("27.8%", ".033", "256.848"),
      secondaryForeground: ok("98.5%", ".002", "247.839"),
      mutedForeground: ok("70.7%", ".022", "261.325"),
      ring: ok("55.1%", ".027", "264.364"),
    }),
  },
};

/**
 * One rule per preset and mode. Both the root element and the body carry the
 * preset and theme classes, so pop-ups outside the root get the same colours.
 */
export function paletteCss(): string {
  const rules: string[] = [];
  for (const [preset, modes] of Object.entries(PALETTES)) {
    for (const mode of ["light", "dark"] as const) {
      const declarations = PALETTE_VARIABLES.map((name) => `--${name}: ${modes[mode][name]};`).join(" ");
      rules.push(`.preset-${preset}.${mode} { ${declarations} }`);
    }
  }
  return rules.join("\n");
}
