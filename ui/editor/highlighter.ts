import type { HighlighterGeneric } from "shiki/core";

// One highlighter for the life of the interface, shared by every editor; the
// module that builds it is fetched the first time a code block needs it.
let pending: Promise<HighlighterGeneric<string, string>> | undefined;

export function sharedHighlighter(): Promise<HighlighterGeneric<string, string>> {
  pending ??= import("./shikiHighlighter").then((module) => module.createCodeHighlighter());
  return pending;
}
