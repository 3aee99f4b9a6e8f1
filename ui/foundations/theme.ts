import { paletteCss } from "./palettes";
import { fontStack, pageMaxWidth, type Settings } from "./settings";

export type EffectiveTheme = "light" | "dark";

/** Text colour that reads on an accent: near-black on light accents, white on dark ones. */
export function accentForeground(color: string): string {
  const match = /^#?([0-9a-fA-F]{6})$/.exec(color);
  if (!match) return "#000";
  const hex = match[1]!;
  const r = parseInt(hex.slice(0, 2), 16);
  const g = parseInt(hex.slice(2, 4), 16);
  const b = parseInt(hex.slice(4, 6), 16);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 140 ? "#111" : "#fff";
}

export function effectiveTheme(theme: string, systemPrefersDark: boolean): EffectiveTheme {
  if (theme === "light" || theme === "dark") return theme;
  return systemPrefersDark ? "dark" : "light";
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

/** A web view that cannot report the preference counts as dark. */
export function systemPrefersDark(): boolean {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return true;
  const query = window.matchMedia(DARK_QUERY);
  // A query the engine does not understand reports "not all".
  if (query.media === "not all") return true;
  return query.matches;
}

/** Calls back whenever the system switches between light and dark; returns the unsubscribe. */
export function watchSystemDark(onChange: (dark: boolean) => void): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(DARK_QUERY);
  const listener = (event: MediaQueryListEvent) => onChange(event.matches);
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}

export interface WindowState {
  systemPrefersDark: boolean;
  isMac: boolean;
  isFullscreen: boolean;
}

export function detectMac(): boolean {
  return typeof navigator !== "undefined" && /Mac/i.test(navigator.platform || navigator.userAgent);
}

/** Puts the settings on the root element (and the palette classes on the body as well). */
export function applySettings(root: HTMLElement, settings: Settings, state: WindowState): EffectiveTheme {
  const theme = effectiveTheme(settings.theme, state.systemPrefersDark);
  const preset = `preset-${settings.basePreset}`;
  const classes = ["app", preset, theme];
  if (state.isMac) classes.push("is-mac");
  if (state.isMac && state.isFullscreen) classes.push("is-fullscreen");
  root.className = classes.join(" ");

  const body = root.ownerDocument.body;
  for (const name of [...body.classList]) {
    if (name.startsWith("preset-") || name === "light" || name === "dark") body.classList.remove(name);
  }
  body.classList.add(preset, theme);

  const style = root.style;
  style.setProperty("--zoom", String(settings.zoom / 100));
  style.setProperty("--font-ui", fontStack(settings.uiFont));
  style.setProperty("--page-max-width", pageMaxWidth(settings.width));
  if (settings.accent !== "default") {
    style.setProperty("--primary", settings.accent);
    style.setProperty("--ring", settings.accent);
    style.setProperty("--primary-foreground", accentForeground(settings.accent));
  } else {
    // Back to the palette's own colours.
    style.removeProperty("--primary");
    style.removeProperty("--ring");
    style.removeProperty("--primary-foreground");
  }

  root.spellcheck = settings.spellcheck !== "off";
  if (settings.spellcheck !== "auto" && settings.spellcheck !== "off") root.setAttribute("lang", settings.spellcheck);
  else root.removeAttribute("lang");
  return theme;
}

/**
 * The zoom factor of the root element. Pointer positions arrive in unzoomed
 * pixels, so anything placed at the pointer divides by this first.
 */
export function zoomFactor(root: Element | null = document.getElementById("root")): number {
  if (!root) return 1;
  const value = parseFloat(getComputedStyle(root).zoom);
  return Number.isFinite(value) && value > 0 ? value : 1;
}

/**
 * How many of a box's client-rect pixels make one of its layout pixels under the
 * root's zoom. WebKit reports a zoomed box in its own unzoomed layout pixels,
 * Chromium in window pixels; the box's layout size tells the two apart.
 */
export function clientRectScale(rectSize: number, layoutSize: number, zoom: number): number {
  return zoom !== 1 && Math.abs(rectSize - layoutSize) < 1 ? 1 : zoom;
}

let paletteStyle: HTMLStyleElement | null = null;

/** The palettes are generated from one table so that every preset is sure to define every variable. */
export function installPalettes(doc: Document = document): void {
  if (paletteStyle && paletteStyle.ownerDocument === doc && paletteStyle.isConnected) return;
  paletteStyle = doc.createElement("style");
  paletteStyle.dataset.fv = "palettes";
  paletteStyle.textContent = paletteCss();
  doc.head.appendChild(paletteStyle);
}
