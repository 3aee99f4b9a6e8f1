// Whether this machine can draw colour emoji. Page icons are emoji; without a
// colour emoji font the web view draws each as an empty box, so the interface
// shows its own drawn page and folder glyphs instead.
//
// The web view offers no way to ask which fonts are installed
// (`document.fonts.check` only answers for fonts the page itself loads, and
// says yes when nothing needs loading), and measuring the width tells nothing
// either: a missing glyph's box is about as wide as an emoji. So one known
// emoji is drawn once on a small canvas and its pixels are looked at: a colour
// font leaves coloured pixels; a box, or a black-and-white fallback glyph,
// leaves only shades of grey.

const PROBE = "\u{1F4C4}"; // 📄, the page icon itself: white paper with a yellow-orange fold
const SIZE = 24;

/** True when the drawn pixels (RGBA, as a canvas gives them) hold some clearly coloured, visible pixel. */
export function drawnInColour(pixels: ArrayLike<number>): boolean {
  for (let at = 0; at + 3 < pixels.length; at += 4) {
    const [r, g, b, a] = [pixels[at]!, pixels[at + 1]!, pixels[at + 2]!, pixels[at + 3]!];
    // Anti-aliased edges of a grey glyph are grey too; a few levels of spread are rounding, not colour.
    if (a > 64 && Math.max(r, g, b) - Math.min(r, g, b) > 24) return true;
  }
  return false;
}

/**
 * Draws the probe emoji in black on a canvas of the document and looks for
 * colour. Where no canvas can be had, nothing can be told: the emoji are
 * shown, as they were before this check existed.
 */
export function detectColourEmoji(doc: Document): boolean {
  let context: CanvasRenderingContext2D | null;
  try {
    context = doc.createElement("canvas").getContext("2d", { willReadFrequently: true });
  } catch {
    context = null;
  }
  if (!context || typeof context.getImageData !== "function") return true;
  context.canvas.width = SIZE;
  context.canvas.height = SIZE;
  context.fillStyle = "#000";
  context.textBaseline = "top";
  context.font = `${SIZE - 4}px sans-serif`;
  context.fillText(PROBE, 0, 0);
  try {
    return drawnInColour(context.getImageData(0, 0, SIZE, SIZE).data);
  } catch {
    return true;
  }
}

let known: boolean | undefined;

/** Detected once per page load: fonts do not come and go while the window is open. */
export function colourEmojiAvailable(): boolean {
  known ??= typeof document === "undefined" ? true : detectColourEmoji(document);
  return known;
}
