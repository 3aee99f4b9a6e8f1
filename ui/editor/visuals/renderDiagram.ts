import { chartPalette, normalizeColor, readThemeColors } from "./visualTheme";

/** The part of the diagram renderer this system uses. */
export interface DiagramRenderer {
  initialize(config: DiagramConfig): void;
  parse(text: string): Promise<unknown>;
  render(id: string, text: string, container?: Element): Promise<{ svg: string }>;
}

/** Why a render was given up: its text changed before it ran. Not a failure of the diagram. */
export class RenderSuperseded extends Error {
  constructor() {
    super("render superseded");
  }
}

/** A turn of the event loop, so keys and frames waiting behind a render go first. */
const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });

let sandbox: HTMLElement | undefined;

/**
 * Where the renderer draws to measure its text. A fixed, sized and contained box
 * out of sight: each measurement lays out this box alone, not the whole page
 * (on a long page, or under a source being typed, that is most of a render's time).
 */
function renderSandbox(): HTMLElement {
  if (sandbox?.isConnected) return sandbox;
  sandbox = document.createElement("div");
  sandbox.className = "fv-visual-sandbox";
  sandbox.setAttribute("aria-hidden", "true");
  Object.assign(sandbox.style, {
    position: "fixed",
    left: "-10000px",
    top: "0",
    // As wide as the page would give it: some kinds size themselves to their container.
    width: "100vw",
    height: "100vh",
    overflow: "hidden",
    visibility: "hidden",
    pointerEvents: "none",
    contain: "strict",
  });
  document.body.appendChild(sandbox);
  return sandbox;
}

export interface DiagramConfig {
  startOnLoad: false;
  securityLevel: "strict";
  theme: "base";
  layout: "dagre";
  fontFamily: string;
  themeVariables: Record<string, string | boolean>;
  gantt: GanttConfig;
}

export interface GanttConfig {
  useWidth?: number;
  fontSize: number;
  sectionFontSize: number;
  barHeight: number;
  barGap: number;
  topPadding: number;
  leftPadding: number;
  rightPadding: number;
  gridLineStartPadding: number;
  axisFormat: string;
}

/**
 * A Gantt chart spreads over the width it is drawn for, and its text keeps the
 * size set here only when the picture is not scaled: so it is drawn as wide as
 * the block shows it, with page-sized text and short day labels.
 */
export function ganttConfig(width: number | undefined): GanttConfig {
  const drawn = width !== undefined && Number.isFinite(width) && width >= 200 ? Math.round(width) : undefined;
  return {
    ...(drawn !== undefined ? { useWidth: drawn } : {}),
    fontSize: 13,
    sectionFontSize: 13,
    barHeight: 24,
    barGap: 6,
    topPadding: 44,
    leftPadding: 84,
    rightPadding: 24,
    gridLineStartPadding: 36,
    axisFormat: "%b %-d",
  };
}

/**
 * Built afresh for every render, so a changed theme or font shows in the next
 * picture. `width` is how wide the block shows the picture, where a kind sizes itself to it.
 */
export function diagramConfig(width?: number): DiagramConfig {
  const colors = readThemeColors();
  const background = normalizeColor(colors.background);
  const foreground = normalizeColor(colors.foreground);
  const card = normalizeColor(colors.card);
  const border = normalizeColor(colors.border);
  const muted = normalizeColor(colors.mutedForeground);
  const pies = Object.fromEntries(chartPalette(colors.dark).map((color, index) => [`pie${index + 1}`, color]));
  return {
    startOnLoad: false,
    // Labels can carry no markup or scripts and diagrams no click handlers.
    securityLevel: "strict",
    theme: "base",
    // The renderer's own default layout engine is a further 1.5 MB to fetch and
    // parse before the first picture; the classic one draws every kind we offer.
    layout: "dagre",
    fontFamily: colors.fontUi,
    themeVariables: {
      darkMode: colors.dark,
      background,
      primaryColor: card,
      primaryTextColor: foreground,
      primaryBorderColor: border,
      secondaryColor: card,
      tertiaryColor: background,
      lineColor: muted,
      textColor: foreground,
      fontFamily: colors.fontUi,
      fontSize: "14px",
      ...pies,
    },
    gantt: ganttConfig(width),
  };
}

/**
 * A render function around a renderer that is loaded on its first call. A failed
 * load is kept: every later call fails with it until the interface reloads.
 * Calls run one after another, as the renderer's configuration is global.
 */
export function createDiagramRenderer(
  load: () => Promise<DiagramRenderer>,
): (source: string, signal?: AbortSignal, width?: number) => Promise<string> {
  let loading: Promise<DiagramRenderer> | undefined;
  let counter = 0;
  let queue: Promise<unknown> = Promise.resolve();

  async function renderNow(source: string, signal: AbortSignal | undefined, width: number | undefined): Promise<string> {
    loading ??= load();
    const renderer = await loading;
    // The renderer runs in long stretches that nothing can interrupt. Between them,
    // whatever waits (a key typed into the source) goes first, and a render whose
    // text has changed meanwhile stops there instead of drawing what is no longer wanted.
    const goOn = async () => {
      await nextTask();
      if (signal?.aborted) throw new RenderSuperseded();
    };
    await goOn();
    renderer.initialize(diagramConfig(width));
    await renderer.parse(source);
    await goOn();
    // The renderer's own steps can't be stopped, but once its box is out of the page they
    // measure nothing and finish at once; and a step that never finishes must not hold up
    // every later diagram in the queue, so a given-up render ends the moment it is given up.
    const box = renderSandbox().appendChild(document.createElement("div"));
    let giveUp = () => {};
    const givenUp = new Promise<never>((_, reject) => (giveUp = () => reject(new RenderSuperseded())));
    givenUp.catch(() => {});
    const abandon = () => {
      box.remove();
      giveUp();
    };
    signal?.addEventListener("abort", abandon);
    const draw = async () => (await Promise.race([renderer.render(`fv-mmd-${++counter}`, source, box), givenUp])).svg;
    try {
      let svg = await draw();
      // Some diagrams come back empty when the renderer's fonts were not measured yet; a second pass draws them.
      if (!svg.includes("<g")) {
        await goOn();
        svg = await draw();
      }
      if (signal?.aborted) throw new RenderSuperseded();
      return withoutEmbeddedContent(svg);
    } finally {
      signal?.removeEventListener("abort", abandon);
      box.remove();
    }
  }

  return (source, signal, width) => {
    const result = queue.then(() => renderNow(source, signal, width));
    // The caller gets this render's failure; the queue only needs to know it has ended.
    queue = result.catch(() => undefined);
    return result;
  };
}

const EMBEDDED = "img, image, iframe, frame, object, embed, script, video, audio, source, track, link, meta, base, form";

/**
 * The renderer's strict level strips scripts and handlers from labels but still
 * lets an <img> through, which would fetch whatever a pasted diagram names.
 * A diagram is text and shapes, so anything that loads or runs is taken out,
 * in an inert template where nothing loads while it's looked at.
 */
export function withoutEmbeddedContent(svg: string): string {
  const template = document.createElement("template");
  template.innerHTML = svg;
  for (const element of template.content.querySelectorAll(EMBEDDED)) element.remove();
  for (const element of template.content.querySelectorAll("*")) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      const link = name === "href" || name === "xlink:href" || name === "src" || name === "action";
      if (name.startsWith("on") || (link && /^\s*(javascript|vbscript|data):/i.test(attribute.value))) {
        element.removeAttribute(attribute.name);
      }
    }
  }
  return template.innerHTML;
}

/** The application's diagram render: source text to SVG markup, failing with the renderer's error. */
export const renderDiagram = createDiagramRenderer(async () => (await import("mermaid")).default);

const DIRECTIVE = /%{2}{\s*(?:(\w+)\s*:|(\w+))\s*(?:(\w+)|((?:(?!}%{2}).|\r?\n)*))?\s*(?:}%{2})?/gi;
const COMMENT = /^\s*%%(?!{)[^\n]+$/;

/**
 * For each line of the text the renderer parses, the line of the source it came
 * from (counted from 1). The renderer drops a leading front-matter block, its
 * directives, comment lines and the blank lines these leave at the top, and counts
 * its lines in what is left; the user counts them in the text they typed.
 */
export function parsedLineOrigins(source: string): number[] {
  const lines = source.replace(/\r\n?/g, "\n").split("\n");
  let first = 0;
  if (lines[0]?.trim() === "---") {
    const closing = lines.findIndex((line, index) => index > 0 && line.trim() === "---");
    if (closing > 0) first = closing + 1;
  }
  const origins: number[] = [];
  for (let index = first; index < lines.length; index++) {
    const line = lines[index]!.replace(DIRECTIVE, "");
    if (COMMENT.test(line)) continue;
    if (origins.length === 0 && line.trim() === "") continue;
    origins.push(index + 1);
  }
  return origins;
}

/** Whether a source draws a Gantt chart: the one kind whose layout follows the width it is drawn for. */
export function isGanttSource(source: string): boolean {
  const lines = source.replace(/\r\n?/g, "\n").split("\n");
  const first = parsedLineOrigins(source)[0];
  return first !== undefined && /^\s*gantt\b/.test(lines[first - 1]!.replace(DIRECTIVE, ""));
}

/** The width a picture is drawn for, in steps, so that a resize by a few pixels draws nothing again. */
export function drawingWidth(stageWidth: number): number {
  return Math.floor(stageWidth / 16) * 16;
}

/**
 * A render failure as it is shown under the picture: the renderer's message on one
 * line, its line numbers counted in the source as typed. A parse error's heading
 * ("Parse error on line 7:") is followed by the renderer's excerpt and pointer, which
 * lose the line breaks they stand on when drawn in one line, and then what it
 * expected: the heading and that last part are kept.
 */
export function diagramErrorText(error: unknown, source: string): string {
  const message = typeof error === "object" && error !== null && "message" in error ? error.message : error;
  const lines = String(message)
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
  const head = lines[0] ?? "";
  let rest = lines.slice(1);
  const pointer = rest.findIndex((line) => /^-*\^$/.test(line));
  if (pointer >= 0) rest = rest.slice(pointer + 1);
  const text = [head, ...rest].join(" ");
  const origins = parsedLineOrigins(source);
  const last = source.replace(/\r\n?/g, "\n").split("\n").length;
  // The renderer parses its text with a line break added, so a text that ends too soon fails
  // on the line after the last: that is the last line the user typed.
  return text.replace(/\b(line )(\d+)/gi, (_, word: string, number: string) => {
    const parsed = Number(number);
    const line = origins[parsed - 1] ?? origins[origins.length - 1] ?? Math.min(parsed, last);
    return `${word}${Math.min(line, last)}`;
  });
}
