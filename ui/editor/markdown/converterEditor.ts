import { BlockNoteEditor } from "@blocknote/core";
import { pageSchema, type PageEditorInstance } from "../schema";

// The HTML conversion of the document import runs on one editor that is never
// mounted: creating one costs far more than a conversion, and it holds no
// document of its own between calls. Markdown does not come through here.
let instance: PageEditorInstance | null = null;

export function converterEditor(): PageEditorInstance {
  instance ??= BlockNoteEditor.create({ schema: pageSchema }) as PageEditorInstance;
  return instance;
}
