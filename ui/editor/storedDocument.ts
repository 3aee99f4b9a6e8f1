import type { Block } from "./document";

/**
 * The document as it is stored: plain JSON with no undefined members, and page
 * links without the `content` member the editor component carries for every
 * inline item.
 */
export function storedDocument(blocks: unknown): Block[] {
  return JSON.parse(
    JSON.stringify(blocks, function (key, value: unknown) {
      if (key === "content" && value == null && (this as { type?: unknown }).type === "pageLink") return undefined;
      return value;
    }),
  ) as Block[];
}
