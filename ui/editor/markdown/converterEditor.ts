import { BlockNoteEditor } from "@blocknote/core";
import { pageSchema, type PageEditorInstance } from "../schema";

// Every conversion runs on one editor that is never mounted: creating one costs
// far more than a conversion, and it holds no document of its own between calls.
let instance: PageEditorInstance | null = null;

export function converterEditor(): PageEditorInstance {
  instance ??= BlockNoteEditor.create({ schema: pageSchema }) as PageEditorInstance;
  return instance;
}
