// Hue, saturation and value against "#rrggbb" texts, for the colour picker.
// Pure arithmetic, so that every conversion can be checked without a window.

import { clientRectScale } from "./theme";

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** Hue in degrees 0 … 360; saturation and value 0 … 1. */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

const HEX_COLOR = /^#([0-9a-f]{6})$/i;

/** What a text that is no colour reads as: the picker still has something to show. */
export const FALLBACK_RGB: Readonly<Rgb> = Object.freeze({ r: 79, g: 216, b: 255 });

export const clamp = (value: number, low: number, high: number): number => Math.min(high, Math.max(low, value));

/** True for "#" and exactly six hex digits, in either case. */
export function isHexColor(text: string): boolean {
  return HEX_COLOR.test(text);
}

export function hexToRgb(text: string): Rgb {
  const match = HEX_COLOR.exec(text);
  if (!match) return { ...FALLBACK_RGB };
  const n = parseInt(match[1]!, 16);
  return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
}

export function rgbToHex({ r, g, b }: Rgb): string {
  const channel = (value: number) => clamp(Math.round(value), 0, 255).toString(16).padStart(2, "0");
  return `#${channel(r)}${channel(g)}${channel(b)}`;
}

export function rgbToHsv({ r, g, b }: Rgb): Hsv {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  let h = 0;
  if (d !== 0) {
    if (max === r) h = 60 * (((g - b) / d) % 6);
    else if (max === g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
  }
  if (h < 0) h += 360;
  return { h, s: max === 0 ? 0 : d / max, v: max / 255 };
}

export function hsvToRgb({ h, s, v }: Hsv): Rgb {
  const c = v * s;
  const hh = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((hh % 2) - 1));
  const m = v - c;
  const sector = Math.floor(hh);
  const [r, g, b] =
    sector === 0 ? [c, x, 0] : sector === 1 ? [x, c, 0] : sector === 2 ? [0, c, x] : sector === 3 ? [0, x, c] : sector === 4 ? [x, 0, c] : [c, 0, x];
  const channel = (value: number) => clamp(Math.round((value + m) * 255), 0, 255);
  return { r: channel(r), g: channel(g), b: channel(b) };
}

export const hexToHsv = (text: string): Hsv => rgbToHsv(hexToRgb(text));
export const hsvToHex = (hsv: Hsv): string => rgbToHex(hsvToRgb(hsv));

/**
 * Where a pointer sits across a box, 0 … 1. The pointer comes in window pixels,
 * the box in whatever pixels the engine reports zoomed boxes in.
 */
export function pointerFraction(pointer: number, boxStart: number, boxSize: number, layoutSize: number, zoom: number): number {
  if (boxSize <= 0) return 0;
  const at = (pointer * clientRectScale(boxSize, layoutSize, zoom)) / zoom;
  return clamp((at - boxStart) / boxSize, 0, 1);
}
