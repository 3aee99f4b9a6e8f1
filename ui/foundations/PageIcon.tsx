// A page's or folder's icon: its emoji, or the drawn page or folder glyph when
// it has none or when this machine has no colour emoji font to draw it with.
// The drawn glyphs are stroked paths, so the interface needs no icon font.

import type { ReactNode } from "react";
import { colourEmojiAvailable } from "./emojiFont";

export function Glyph({ children, size = 15 }: { children: ReactNode; size?: number }) {
  return (
    <svg
      className="fv-glyph"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export const FolderIcon = ({ size }: { size?: number }) => (
  <Glyph size={size}>
    <path d="M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
  </Glyph>
);
const FILE_PATHS = ["M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z", "M14 3v6h6M8 13h8M8 17h6"];
export const FileIcon = ({ size }: { size?: number }) => (
  <Glyph size={size}>
    {FILE_PATHS.map((d) => (
      <path key={d} d={d} />
    ))}
  </Glyph>
);

/**
 * The emoji when there is one and it can be drawn; otherwise the glyph of the
 * node's kind. `label` names the emoji for assistive technology and as a
 * tooltip when only the glyph shows.
 */
export function PageIcon({ icon, folder = false, size, label }: { icon?: string | null; folder?: boolean; size?: number; label?: string }) {
  if (icon && colourEmojiAvailable()) return <>{icon}</>;
  const glyph = folder ? <FolderIcon size={size} /> : <FileIcon size={size} />;
  return icon && label ? (
    <span className="fv-icon-fallback" title={label} role="img" aria-label={label}>
      {glyph}
    </span>
  ) : (
    glyph
  );
}

const SVG = "http://www.w3.org/2000/svg";

/**
 * A stroked 24 × 24 picture like `Glyph`'s, as a plain element for what is drawn outside React:
 * an optional ring around the middle, then the paths.
 */
export function strokedIcon(options: { size: number; stroke: string; paths: readonly string[]; ring?: boolean; className?: string }): SVGSVGElement {
  const svg = document.createElementNS(SVG, "svg");
  const attributes: Record<string, string> = {
    ...(options.className ? { class: options.className } : {}),
    width: String(options.size),
    height: String(options.size),
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: options.stroke,
    "stroke-width": "2",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
    "aria-hidden": "true",
  };
  for (const [name, value] of Object.entries(attributes)) svg.setAttribute(name, value);
  if (options.ring) {
    const ring = document.createElementNS(SVG, "circle");
    for (const [name, value] of [
      ["cx", "12"],
      ["cy", "12"],
      ["r", "10"],
    ] as const)
      ring.setAttribute(name, value);
    svg.append(ring);
  }
  for (const d of options.paths) {
    const path = document.createElementNS(SVG, "path");
    path.setAttribute("d", d);
    svg.append(path);
  }
  return svg;
}

/** A page's icon as `PageIcon` draws it, as a plain node for what is drawn outside React. */
export function pageIconNode(icon: string): Node {
  if (colourEmojiAvailable()) return document.createTextNode(icon);
  return strokedIcon({ size: 15, stroke: "currentColor", paths: FILE_PATHS, className: "fv-glyph" });
}
