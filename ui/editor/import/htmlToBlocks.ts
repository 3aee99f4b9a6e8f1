import type { Block } from "../document";
import { converterEditor } from "../markdown/converterEditor";
import { storedDocument } from "../storedDocument";

export async function htmlToBlocks(html: string): Promise<Block[]> {
  return storedDocument(converterEditor().tryParseHTMLToBlocks(html));
}
