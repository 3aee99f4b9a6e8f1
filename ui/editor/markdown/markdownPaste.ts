import type { Block } from "../document";
import type { FitChange } from "../documentFit";
import { holdableBlocks } from "../holdableBlocks";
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
const reporters = new WeakMap<object, (outcome: PasteOutcome) => void>();

/** The paste setting an editor follows, kept current by the editor's view. */
export function setPasteBehavior(editor: PageEditorInstance, behavior: PasteBehavior): void {
  behaviors.set(editor, behavior);
}

/** How a paste ended: what had to change for the editor to hold it, or why nothing went in. */
export type PasteOutcome = { changes: FitChange[] } | { error: unknown };

/** Places pasted blocks, brought first into a form the editor holds; names what that changed. */
function insertPasted(editor: PageEditorInstance, blocks: readonly Block[], blockId?: string): FitChange[] {
  const held = holdableBlocks(editor.pmSchema, blocks, () => crypto.randomUUID());
  insertAtBlock(editor, held.blocks, blockId);
  return held.changes;
}

export async function pasteAsMarkdown(editor: PageEditorInstance, text: string, blockId?: string): Promise<FitChange[]> {
  return insertPasted(editor, await markdownToBlocks(text), blockId);
}

export function pasteAsPlain(editor: PageEditorInstance, text: string, blockId?: string): FitChange[] {
  return insertPasted(editor, plainLineBlocks(text), blockId);
}

/** Where an editor's pastes tell how they ended, kept current by the editor's view. */
export function setPasteReport(editor: PageEditorInstance, report: (outcome: PasteOutcome) => void): void {
  reporters.set(editor, report);
}

/** Runs a paste into the editor and hands its outcome on: a failure is told, never swallowed. */
export function reportPaste(editor: PageEditorInstance, paste: () => FitChange[] | Promise<FitChange[]>): void {
  const report = (outcome: PasteOutcome) => reporters.get(editor)?.(outcome);
  let result: FitChange[] | Promise<FitChange[]>;
  try {
    result = paste();
  } catch (error) {
    report({ error });
    return;
  }
  void Promise.resolve(result).then(
    (changes) => report({ changes }),
    (error: unknown) => report({ error }),
  );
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
    if (action === "markdown") reportPaste(editor, () => pasteAsMarkdown(editor, text, cursor?.id));
    else if (action === "plain") reportPaste(editor, () => pasteAsPlain(editor, text, cursor?.id));
    else ask({ text, blockId: cursor?.id });
    return true;
  };
}
