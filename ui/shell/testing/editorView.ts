// The real page editor as a test reaches it: the view behind the page column,
// which the editor library hangs on its element, and typing into it the way
// input reaches the view.

import type { EditorView } from "@tiptap/pm/view";

export function editorView(): EditorView {
  const element = document.querySelector(".ProseMirror") as (HTMLElement & { editor?: { view: EditorView } }) | null;
  if (!element?.editor) throw new Error("no editor view");
  return element.editor.view;
}

/** Types at the end of the document's first text block. */
export function typeAtEnd(text: string): void {
  const target = editorView();
  let end = 0;
  target.state.doc.descendants((node, pos) => {
    if (end === 0 && node.isTextblock) end = pos + 1 + node.content.size;
    return end === 0;
  });
  target.dispatch(target.state.tr.insertText(text, end));
}
