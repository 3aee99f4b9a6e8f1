// The theme as diagrams and charts see it. Their renderers draw into SVG, where
// CSS variables don't reach, so colours are read once per draw and handed over
// as plain "rgb(r, g, b)" text.

export interface ThemeColors {
  background: string;
  foreground: string;
  mutedForeground: string;
  border: string;
  card: string;
  fontUi: string;
  dark: boolean;
}

const FALLBACKS = {
  background: ["--background", "#1c1917"],
  foreground: ["--foreground", "#e7e5e4"],
  mutedForeground: ["--muted-foreground", "#a8a29e"],
  border: ["--border", "#44403c"],
  card: ["--card", "#292524"],
  fontUi: ["--font-ui", "Inter, sans-serif"],
} as const;

function themeElement(): Element {
  return document.querySelector(".app") ?? document.documentElement;
}

export function readThemeColors(): ThemeColors {
  const element = themeElement();
  const style = getComputedStyle(element);
  const read = ([name, fallback]: readonly [string, string]) => style.getPropertyValue(name).trim() || fallback;
  return {
    background: read(FALLBACKS.background),
    foreground: read(FALLBACKS.foreground),
    mutedForeground: read(FALLBACKS.mutedForeground),
    border: read(FALLBACKS.border),
    card: read(FALLBACKS.card),
    fontUi: read(FALLBACKS.fontUi),
    dark: element.classList.contains("dark"),
  };
}

let canvasContext: CanvasRenderingContext2D | null | undefined;

/** Any CSS colour as "rgb(r, g, b)"; the text unchanged where no canvas can read it back. */
export function normalizeColor(color: string): string {
  try {
    if (canvasContext === undefined) {
      const canvas = document.createElement("canvas");
      canvas.width = 1;
      canvas.height = 1;
      canvasContext = canvas.getContext("2d", { willReadFrequently: true });
    }
    if (!canvasContext) return color;
    // Black first, so a colour the canvas can't parse reads back as black, not as the last one.
    canvasContext.fillStyle = "#000";
    canvasContext.fillStyle = color;
    canvasContext.clearRect(0, 0, 1, 1);
    canvasContext.fillRect(0, 0, 1, 1);
    const [r, g, b] = canvasContext.getImageData(0, 0, 1, 1).data;
    return `rgb(${r}, ${g}, ${b})`;
  } catch {
    // Without a canvas to read the colour back from, the renderer gets the text as written.
    return color;
  }
}

const LIGHT_PALETTE = ["#2a78d6", "#eb6834", "#1baf7a", "#eda100", "#e87ba4", "#008300", "#4a3aa7", "#e34948"];
const DARK_PALETTE = ["#3987e5", "#d95926", "#199e70", "#c98500", "#d55181", "#008300", "#9085e9", "#e66767"];

export function chartPalette(dark: boolean): string[] {
  return [...(dark ? DARK_PALETTE : LIGHT_PALETTE)];
}

const listeners = new Set<() => void>();
let observing = false;

function observeTheme() {
  observing = true;
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  // Mode, palette, accent, zoom and font all live in these classes and styles.
  new MutationObserver(notify).observe(document.body, { attributes: true, attributeFilter: ["class"] });
  const app = document.querySelector(".app");
  if (app) new MutationObserver(notify).observe(app, { attributes: true, attributeFilter: ["style", "class"] });
}

/** Calls `listener` whenever the theme may have changed; returns the unsubscribe. */
export function onThemeChange(listener: () => void): () => void {
  if (!observing) observeTheme();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
