import { looksLikeMarkdown } from "./looksLikeMarkdown";

export type PasteBehavior = "ask" | "markdown" | "plain";
export type PasteAction = "standard" | "markdown" | "plain" | "ask";

export interface ClipboardView {
  text: string;
  html: string;
  /** The clipboard carries the editor component's own block format. */
  hasEditorBlocks: boolean;
}

const FENCE_LINE = /^(```|~~~)/m;

/** What a paste outside code blocks does with Markdown-looking text. */
export function pasteDecision(clipboard: ClipboardView, behavior: PasteBehavior): PasteAction {
  const { text, html } = clipboard;
  const fromEditor = clipboard.hasEditorBlocks || html.includes("data-content-type=") || html.includes("data-node-type=");
  if (text === "" || !looksLikeMarkdown(text) || (fromEditor && !FENCE_LINE.test(text))) return "standard";
  if (behavior === "markdown") return "markdown";
  if (behavior === "plain") return html !== "" ? "plain" : "standard";
  return "ask";
}
