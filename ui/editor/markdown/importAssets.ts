import type { Block } from "../document";
import type { MdEntry } from "../../foundations/wireTypes";
import { IMAGE_TYPES } from "./exportAssets";

// Markdown of a folder links its images by relative paths, which mean nothing
// once the text is a page: the images the host read beside the files are taken
// in as data URLs, the form the editor embeds media in.

const MEDIA_TYPES: ReadonlySet<string> = new Set(["image", "video", "audio", "file"]);

/** The images of a folder read for import, as data URLs by their path below the chosen folder. */
export function folderImages(entries: readonly MdEntry[]): Map<string, string> {
  const images = new Map<string, string>();
  const walk = (level: readonly MdEntry[], prefix: string) => {
    for (const entry of level) {
      if (entry.is_dir) walk(entry.children, `${prefix}${entry.name}/`);
      else if (entry.kind === "image" && entry.content !== "") {
        const extension = /\.([^.]+)$/.exec(entry.name)?.[1]?.toLowerCase() ?? "";
        images.set(`${prefix}${entry.name}`, `data:${IMAGE_TYPES[extension] ?? "application/octet-stream"};base64,${entry.content}`);
      }
    }
  };
  walk(entries, "");
  return images;
}

/**
 * The path below the chosen folder that `url`, written in a file of `folder`
 * (its path below the chosen folder, "" at the top), points to; undefined for
 * web addresses, absolute paths, anchors and paths leading out of the folder.
 */
export function relativeTarget(url: string, folder: string): string | undefined {
  if (url === "" || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(url) || url.startsWith("/") || url.startsWith("\\") || url.startsWith("#")) return undefined;
  let path = url.replace(/[?#].*$/, "");
  try {
    path = decodeURIComponent(path);
  } catch {
    // A stray "%" is part of the name.
  }
  const parts = folder === "" ? [] : folder.split("/");
  for (const part of path.split(/[/\\]/)) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (parts.length === 0) return undefined;
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.length ? parts.join("/") : undefined;
}

/** The blocks with each media link to an image of the folder replaced by that image's data URL. */
export function embedFolderImages(blocks: readonly Block[], folder: string, images: ReadonlyMap<string, string>): Block[] {
  if (images.size === 0) return [...blocks];
  return blocks.map((block) => {
    const children = block.children?.length ? embedFolderImages(block.children, folder, images) : block.children;
    const url = block.props?.url;
    const target = MEDIA_TYPES.has(block.type) && typeof url === "string" ? relativeTarget(url, folder) : undefined;
    const data = target === undefined ? undefined : images.get(target);
    const out = data === undefined ? block : { ...block, props: { ...block.props, url: data } };
    return children === block.children ? out : { ...out, children };
  });
}
