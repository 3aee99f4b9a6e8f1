import type { ContextMenuItem } from "../foundations/ContextMenu";
import type { Translate } from "../foundations/LanguageContext";
import type { PageEditorInstance } from "./schema";
import { importFileHere } from "./import/editorImport";
import { blocksToMarkdown } from "./markdown/blocksToMarkdown";
import { dropEmbeddedMedia } from "./markdown/exportAssets";
import { focusBlockEnd } from "./slashMenuItems";
import { DEFAULT_CHART_SPEC_TEXT, FLOWCHART_SOURCE } from "./visualDefaults";
import type { Block } from "./document";
import { TextSelection, Selection } from "@tiptap/pm/state";

/** Focuses the editor and selects the whole document. */
export function selectWholeDocument(editor: PageEditorInstance): void {
  editor.focus();
  const view = editor.prosemirrorView;
  if (!view) return;
  const { doc, tr } = view.state;
  view.dispatch(tr.setSelection(TextSelection.between(Selection.atStart(doc).$from, Selection.atEnd(doc).$to)));
}

/** The block the menu acts on: the one under the pointer, else the cursor's, else the last one. */
export function referenceBlockId(editor: PageEditorInstance, targetId: string | undefined): string | undefined {
  if (targetId && editor.getBlock(targetId)) return targetId;
  try {
    const cursor = editor.getTextCursorPosition().block;
    if (cursor) return cursor.id;
  } catch {
    // No cursor in the document.
  }
  return editor.document.at(-1)?.id;
}

export interface EditorMenuOptions {
  editor: PageEditorInstance;
  t: Translate;
  targetId: string | undefined;
  onExportPage?: () => void;
}

export function editorMenuItems({ editor, t, targetId, onExportPage }: EditorMenuOptions): ContextMenuItem[] {
  const insert = (block: object) => () => {
    const reference = referenceBlockId(editor, targetId);
    if (!reference) return;
    const [placed] = editor.insertBlocks([block as never], reference, "after");
    if (placed) focusBlockEnd(editor, placed.id);
  };
  const items: ContextMenuItem[] = [
    { label: t("editor.ctxSelectAll"), action: () => selectWholeDocument(editor), testId: "ctx-select-all" },
    {
      label: t("editor.ctxInsertBlock"),
      testId: "ctx-insert",
      children: [
        { label: t("editor.ctxHeading1"), action: insert({ type: "heading", props: { level: 1 } }) },
        { label: t("editor.ctxHeading2"), action: insert({ type: "heading", props: { level: 2 } }) },
        { label: t("editor.ctxHeading3"), action: insert({ type: "heading", props: { level: 3 } }) },
        { label: t("editor.ctxParagraph"), action: insert({ type: "paragraph" }) },
        { label: t("editor.ctxBulletList"), action: insert({ type: "bulletListItem" }) },
        { label: t("editor.ctxNumberedList"), action: insert({ type: "numberedListItem" }) },
        { label: t("editor.ctxQuote"), action: insert({ type: "quote" }) },
        { label: t("editor.ctxCodeBlock"), action: insert({ type: "codeBlock" }) },
        { label: t("editor.ctxHint"), action: insert({ type: "hint", props: { style: "info" } }), testId: "ctx-insert-hint" },
        { label: t("visuals.diagramTitle"), action: insert({ type: "diagram", props: { source: FLOWCHART_SOURCE } }) },
        {
          label: t("visuals.chartTitle"),
          action: insert({ type: "chart", props: { spec: DEFAULT_CHART_SPEC_TEXT } }),
          testId: "ctx-insert-chart",
        },
      ],
    },
    {
      label: t("editor.ctxDeleteBlock"),
      danger: true,
      testId: "ctx-delete",
      action: () => {
        const reference = referenceBlockId(editor, targetId);
        if (reference) editor.removeBlocks([reference]);
        editor.focus();
      },
    },
    { label: "", separator: true },
    { label: t("editor.ctxImportHere"), testId: "ctx-import-here", action: () => void importFileHere(editor) },
    {
      label: t("editor.ctxCopyMarkdown"),
      testId: "ctx-copy-markdown",
      action: () => {
        // Embedded images would put hundreds of kilobytes of data URL on the clipboard: each is named instead.
        const label = t("editor.copiedImage");
        const blocks = dropEmbeddedMedia(editor.document as unknown as Block[], (name) => `[${label}${name ? `: ${name}` : ""}]`);
        void blocksToMarkdown(blocks)
          .then((markdown) => navigator.clipboard?.writeText(markdown))
          // Told like the editor's other failed actions: the clipboard refused, the page is untouched.
          .catch((error) => console.warn("copying the page as Markdown failed:", error));
      },
    },
  ];
  if (onExportPage) items.push({ label: t("editor.ctxExportPage"), action: onExportPage });
  return items;
}
