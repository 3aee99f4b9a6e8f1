import type { Block } from "../document";
import type { PageEditorInstance } from "../schema";
import { insertAtBlock, plainLineBlocks } from "./insertAtBlock";
import { markdownToBlocks } from "./markdownToBlocks";
import { pasteDecision, type PasteBehavior } from "./pasteDecision";

type PasteContext = {
  event: ClipboardEvent;
  editor: PageEditorInstance;
  defaultPasteHandler: (context?: { prioritizeMarkdownOverHTML?: boolean; plainTextAsMarkdown?: boolean }) => boolean | undefined;
};

export interface PendingPaste {
  text: string;
  blockId: string | undefined;
}

const behaviors = new WeakMap<object, PasteBehavior>();

/** The paste setting an editor follows, kept current by the editor's view. */
export function setPasteBehavior(editor: PageEditorInstance, behavior: PasteBehavior): void {
  behaviors.set(editor, behavior);
}

export async function pasteAsMarkdown(editor: PageEditorInstance, text: string, blockId?: string): Promise<void> {
  insertAtBlock(editor, await markdownToBlocks(text), blockId);
}

export function pasteAsPlain(editor: PageEditorInstance, text: string, blockId?: string): void {
  insertAtBlock(editor, plainLineBlocks(text) as Block[], blockId);
}

/**
 * The editor's paste handler. Only this flow interprets Markdown: the standard
 * paste is told to take plain text as text, or "plain" and the prompt would be
 * bypassed by the component's own Markdown reading.
 */
export function markdownPasteHandler(ask: (pending: PendingPaste) => void) {
  return ({ event, editor, defaultPasteHandler }: PasteContext): boolean | undefined => {
    const standard = () => defaultPasteHandler({ plainTextAsMarkdown: false });
    let cursor: { id: string; type: string } | undefined;
    try {
      cursor = editor.getTextCursorPosition().block;
    } catch {
      // No cursor block: the paste is judged as one into ordinary text.
      cursor = undefined;
    }
    if (cursor?.type === "codeBlock") return defaultPasteHandler();
    const data = event.clipboardData;
    if (!data) return standard();
    const text = data.getData("text/plain");
    const html = data.getData("text/html");
    const action = pasteDecision({ text, html, hasEditorBlocks: data.types.includes("blocknote/html") }, behaviors.get(editor) ?? "ask");
    if (action === "standard") return standard();
    if (action === "markdown") void pasteAsMarkdown(editor, text, cursor?.id);
    else if (action === "plain") pasteAsPlain(editor, text, cursor?.id);
    else ask({ text, blockId: cursor?.id });
    return true;
  };
}
