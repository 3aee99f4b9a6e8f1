import type { Block } from "../document";
import { CODE_PARAGRAPH_STYLE, CODE_RUN_STYLE, transformDocxDocument, type DocxElement } from "./docxStructure";
import { htmlToBlocks } from "./htmlToBlocks";
import { throwIfCancelled, untilCancelled, type ImportWatch } from "./importProgress";

type Mammoth = typeof import("mammoth");

// Each rule starts a fresh element per paragraph: two quote paragraphs in a row
// are two quotes, not one.
const STYLE_MAP = [
  "p[style-name='Title'] => h1:fresh",
  "p[style-name='Quote'] => blockquote:fresh",
  "p[style-name='Intense Quote'] => blockquote:fresh",
  // Consecutive code paragraphs make one code block, a line each.
  `p[style-name='${CODE_PARAGRAPH_STYLE}'] => pre > code:separator('\\n')`,
  `r[style-name='${CODE_RUN_STYLE}'] => code`,
];

// Loaded with the first .docx and kept.
let converter: Promise<Mammoth> | null = null;

function loadConverter(): Promise<Mammoth> {
  converter ??= import("mammoth").then((module) => ((module as { default?: Mammoth }).default ?? module) as Mammoth);
  // A failed load is tried again at the next use; the caller sees this one fail.
  converter.catch(() => {
    converter = null;
  });
  return converter;
}

/** A cancel is seen between the steps; the converter's own run cannot be stopped, only left unheard. */
export async function docxToBlocks(bytes: Uint8Array, watch?: ImportWatch): Promise<Block[]> {
  const mammoth = await untilCancelled(loadConverter(), watch);
  const arrayBuffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const { value: html } = await untilCancelled(
    mammoth.convertToHtml(
      // The browser build reads `arrayBuffer`, the Node build (tests, benchmarks) `buffer`.
      { arrayBuffer, buffer: arrayBuffer } as { arrayBuffer: ArrayBuffer },
      {
        styleMap: STYLE_MAP,
        transformDocument: (document: DocxElement) => transformDocxDocument(document),
        convertImage: mammoth.images.imgElement(async (image) => ({
          src: `data:${image.contentType};base64,${await image.readAsBase64String()}`,
        })),
      },
    ),
    watch,
  );
  throwIfCancelled(watch);
  const blocks = await htmlToBlocks(html);
  return blocks.length ? blocks : [{ type: "paragraph", content: [] }];
}
