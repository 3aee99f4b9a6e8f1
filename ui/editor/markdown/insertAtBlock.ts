import type { Block } from "../document";
import type { PageEditorInstance } from "../schema";

function cursorBlockId(editor: PageEditorInstance): string | undefined {
  try {
    return editor.getTextCursorPosition().block.id;
  } catch {
    // No cursor in the document: the text goes after its last block.
    return editor.document.at(-1)?.id;
  }
}

const isEmptyContent = (content: unknown) =>
  (Array.isArray(content) && content.length === 0) || (typeof content === "string" && content.trim() === "");

/**
 * Places converted blocks at a block: an empty block gives way to them, any other
 * is followed by them. A block that no longer exists falls back to the cursor's.
 */
export function insertAtBlock(editor: PageEditorInstance, blocks: readonly Block[], blockId?: string): void {
  if (blocks.length === 0) return;
  const id = blockId && editor.getBlock(blockId) ? blockId : cursorBlockId(editor);
  const target = id ? editor.getBlock(id) : undefined;
  if (!target) {
    editor.insertBlocks(blocks as never, editor.document[0]!, "before");
    return;
  }
  if (isEmptyContent(target.content)) editor.replaceBlocks([target], blocks as never);
  else editor.insertBlocks(blocks as never, target, "after");
}

/** Appends blocks after the document's last block, or puts them first in an empty document. */
export function appendBlocks(editor: PageEditorInstance, blocks: readonly Block[]): void {
  if (blocks.length === 0) return;
  const last = editor.document.at(-1);
  if (last) editor.insertBlocks(blocks as never, last, "after");
}

/** Plain lines: one paragraph per line, empty lines included. */
export function plainLineBlocks(text: string): Block[] {
  return text
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map((line) => ({ type: "paragraph", content: line }));
}
