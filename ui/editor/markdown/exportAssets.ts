import type { Block } from "../document";
import type { ExportFile } from "../../foundations/wireTypes";

// Media the editor embeds as data URLs go out of a Markdown export as files of
// their own: each once, in an "assets" folder at the export's root, named by a
// hash of its content, and linked from every page by a relative path. Written
// into the .md, one photo made a file of hundreds of kilobytes on one line.

export const ASSETS_FOLDER = "assets";

const MEDIA_TYPES: ReadonlySet<string> = new Set(["image", "video", "audio", "file"]);

const EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/jpg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
  "image/avif": "avif",
  "image/bmp": "bmp",
  "image/x-icon": "ico",
  "image/vnd.microsoft.icon": "ico",
  "image/tiff": "tiff",
  "video/mp4": "mp4",
  "video/webm": "webm",
  "video/ogg": "ogv",
  "video/quicktime": "mov",
  "audio/mpeg": "mp3",
  "audio/mp4": "m4a",
  "audio/ogg": "ogg",
  "audio/wav": "wav",
  "audio/x-wav": "wav",
  "audio/webm": "weba",
  "application/pdf": "pdf",
  "application/zip": "zip",
  "text/plain": "txt",
};

/** The type an image file of the folder import is embedded with, from its extension. */
export const IMAGE_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
  avif: "image/avif",
  bmp: "image/bmp",
};

interface DataUrl {
  mime: string;
  /** The file as it goes to the host: Base64 of its bytes, or its text. */
  content: string;
  base64: boolean;
}

/** A data URL's type and data; null for anything else, or one whose data cannot be read. */
export function parseDataUrl(url: string): DataUrl | null {
  const match = /^data:([^,;]*)((?:;[^,;]*)*?)(;base64)?,/i.exec(url);
  if (!match) return null;
  const mime = (match[1] || "text/plain").trim().toLowerCase();
  const data = url.slice(match[0].length);
  if (match[3]) {
    // Data URLs may carry white space and percent escapes around the Base64; the host takes the strict form.
    let text: string;
    try {
      text = decodeURIComponent(data);
    } catch {
      return null;
    }
    text = text.replace(/\s+/g, "");
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
    return { mime, content: text, base64: true };
  }
  try {
    return { mime, content: decodeURIComponent(data), base64: false };
  } catch {
    return null;
  }
}

export function extensionForType(mime: string): string {
  const known = EXTENSIONS[mime];
  if (known) return known;
  // "image/x-portable-pixmap" and the like: the subtype's last word, when it is a plausible extension.
  const subtype = /^[a-z]+\/(?:x-)?([a-z0-9]{1,8})$/.exec(mime)?.[1];
  return subtype ?? "bin";
}

/** 64 bits of FNV-1a over two lanes, as 16 hex digits: enough to tell a page's images apart, and fast on megabytes. */
function contentHash(text: string): string {
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ text.length;
  for (let index = 0; index < text.length; index++) {
    const code = text.charCodeAt(index);
    a = Math.imul(a ^ code, 0x01000193);
    b = Math.imul(b ^ code, 0x5bd1e995) ^ (b >>> 15);
  }
  return (a >>> 0).toString(16).padStart(8, "0") + (b >>> 0).toString(16).padStart(8, "0");
}

/** The embedded files of one export, each written once however many pages show it. */
export class ExportAssets {
  private readonly byUrl = new Map<string, string>();
  private readonly names = new Map<string, string>();
  readonly files: ExportFile[] = [];

  /** The path of the file for `url` below the export root, or undefined when `url` is not embedded data. */
  pathFor(url: string): string | undefined {
    const known = this.byUrl.get(url);
    if (known !== undefined) return known;
    const parsed = parseDataUrl(url);
    if (!parsed) return undefined;
    const stem = contentHash(parsed.content);
    const extension = extensionForType(parsed.mime);
    let name = `${stem}.${extension}`;
    // Two different files with one hash keep apart; the same file under two URLs is written once.
    for (let n = 1; this.names.has(name) && this.names.get(name) !== parsed.content; n++) name = `${stem}-${n}.${extension}`;
    const path = `${ASSETS_FOLDER}/${name}`;
    if (!this.names.has(name)) {
      this.names.set(name, parsed.content);
      this.files.push(parsed.base64 ? { rel_path: path, content: parsed.content, encoding: "base64" } : { rel_path: path, content: parsed.content });
    }
    this.byUrl.set(url, path);
    return path;
  }
}

/** The blocks with `change` applied to each media block; the same arrays and blocks where nothing changed. */
function mapMedia(blocks: readonly Block[], change: (block: Block, url: string) => Block | undefined): Block[] {
  let changedAny = false;
  const mapped = blocks.map((block) => {
    const children = block.children?.length ? mapMedia(block.children, change) : block.children;
    const url = block.props?.url;
    const changed = MEDIA_TYPES.has(block.type) && typeof url === "string" ? change(block, url) : undefined;
    if (changed === undefined && children === block.children) return block;
    changedAny = true;
    return children === block.children ? changed! : { ...(changed ?? block), children };
  });
  return changedAny ? mapped : (blocks as Block[]);
}

/** Whether any media block of the tree holds its file as a data URL. */
export function hasEmbeddedMedia(blocks: readonly Block[]): boolean {
  return blocks.some(
    (block) =>
      (MEDIA_TYPES.has(block.type) && typeof block.props?.url === "string" && block.props.url.startsWith("data:")) ||
      hasEmbeddedMedia(block.children ?? []),
  );
}

/**
 * The blocks with each embedded file replaced by a link to its file in `assets`,
 * for a Markdown file `depth` folders below the export root.
 */
export function linkEmbeddedMedia(blocks: readonly Block[], assets: ExportAssets, depth: number): Block[] {
  const up = "../".repeat(depth);
  return mapMedia(blocks, (block, url) => {
    const path = assets.pathFor(url);
    return path === undefined ? undefined : { ...block, props: { ...block.props, url: up + path } };
  });
}

/** The blocks with each embedded file replaced by a paragraph naming it, as `placeholder` words it. */
export function dropEmbeddedMedia(blocks: readonly Block[], placeholder: (name: string) => string): Block[] {
  return mapMedia(blocks, (block, url) => {
    if (!url.startsWith("data:")) return undefined;
    const name = typeof block.props?.name === "string" ? block.props.name : "";
    return { type: "paragraph", content: [{ type: "text", text: placeholder(name), styles: {} }], children: block.children ?? [] };
  });
}
