import { createExtension, type ExtensionFactoryInstance, type ExtensionOptions } from "@blocknote/core";
import { SyntaxHighlightingExtension } from "@blocknote/core/extensions";
import type { Node as PmNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import { AddMarkStep, RemoveMarkStep, ReplaceStep } from "@tiptap/pm/transform";
import { addRowAfter, goToNextCell, isInTable } from "@tiptap/pm/tables";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { resolveCodeLanguage } from "./codeLanguages";
import type { PageEditorInstance } from "./schema";

/**
 * Three backticks, an optional language name and a space at the start of a text
 * block make it an empty code block. The name resolves through the language
 * table ("py" gives "python"); a name that doesn't resolve is kept as typed.
 */
export const codeFence = createExtension({
  key: "code-fence",
  // Ahead of the component's own rule for the same text, which knows no aliases.
  runsBefore: ["code-block-keyboard-shortcuts"],
  inputRules: [
    {
      find: /^```(.*?)\s$/,
      replace: ({ match }) => {
        const name = (match[1] ?? "").trim();
        return { type: "codeBlock", props: { language: resolveCodeLanguage(name) ?? (name || "text") }, content: [] };
      },
    },
  ],
});

/** Mod+A takes the whole document at once, never just the current block first. */
export const selectAllFix = createExtension({
  key: "select-all-fix",
  keyboardShortcuts: {
    "Mod-a": ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view) return false;
      const { doc, tr } = view.state;
      view.dispatch(tr.setSelection(TextSelection.between(Selection.atStart(doc).$from, Selection.atEnd(doc).$to)));
      return true;
    },
  },
});

/**
 * Enter in a hint adds a line to it; Enter on an empty last line (or in an
 * empty hint) leaves it for a new paragraph below, dropping that empty line.
 */
export const hintEnter = createExtension({
  key: "hint-enter",
  keyboardShortcuts: {
    Enter: ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view) return false;
      const { selection } = view.state;
      const { $from, $to } = selection;
      if ($from.parent.type.name !== "hint" || !$from.sameParent($to)) return false;
      const hint = $from.parent;
      const atEnd = selection.empty && $from.parentOffset === hint.content.size;
      const afterBreak = $from.nodeBefore?.type.name === "hardBreak";
      if (atEnd && (hint.content.size === 0 || afterBreak)) {
        if (afterBreak) view.dispatch(view.state.tr.delete($from.pos - 1, $from.pos));
        const block = editor.getTextCursorPosition()?.block;
        if (!block) return false;
        const [paragraph] = editor.insertBlocks([{ type: "paragraph" }], block, "after");
        if (paragraph) editor.setTextCursorPosition(paragraph, "start");
        return true;
      }
      const hardBreak = view.state.schema.nodes.hardBreak;
      if (!hardBreak) return false;
      const tr = view.state.tr.replaceSelectionWith(hardBreak.create(), false);
      view.dispatch(tr.scrollIntoView());
      return true;
    },
  },
});

const hintCaretKey = new PluginKey("fv-hint-caret");

/** Where the drawn caret goes, when the web view would draw none (an empty trailing line of a hint). */
export function hintCaretLine(state: EditorState): { from: number; to: number; line: number } | undefined {
  const { selection } = state;
  if (!selection.empty) return undefined;
  const $from = selection.$from;
  const hint = $from.parent;
  if (hint.type.name !== "hint") return undefined;
  const empty = hint.content.size === 0;
  const before = $from.nodeBefore;
  const after = $from.nodeAfter;
  const onEmptyLine = before?.type.name === "hardBreak" && (!after || after.type.name === "hardBreak");
  if (!empty && !onEmptyLine) return undefined;
  let line = 0;
  hint.forEach((child, offset) => {
    if (child.type.name === "hardBreak" && offset < $from.parentOffset) line++;
  });
  return { from: $from.before(), to: $from.after(), line };
}

export const hintFakeCaret = createExtension({
  key: "hint-fake-caret",
  prosemirrorPlugins: [
    new Plugin({
      key: hintCaretKey,
      props: {
        decorations(state) {
          const place = hintCaretLine(state);
          if (!place) return null;
          return DecorationSet.create(state.doc, [
            Decoration.node(place.from, place.to, { class: "fv-hint-caret", style: `--fv-caret-line: ${place.line}` }),
          ]);
        },
      },
    }),
  ],
});

interface LineNumberState {
  ids: ReadonlySet<string>;
  decorations: DecorationSet;
}

export const lineNumbersKey = new PluginKey<LineNumberState>("code-line-numbers");

function codeBlockDecorations(doc: PmNode, ids: ReadonlySet<string>): DecorationSet {
  const decorations: Decoration[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name !== "blockContainer") return true;
    const content = node.firstChild;
    if (content?.type.name === "codeBlock") {
      const from = pos + 1;
      const numbered = ids.has(String(node.attrs.id));
      decorations.push(
        Decoration.node(from, from + content.nodeSize, {
          spellcheck: "false",
          ...(numbered ? { class: "fv-linenums" } : {}),
        }),
      );
    }
    return true;
  });
  return DecorationSet.create(doc, decorations);
}

/** Whether a transaction put, changed or removed a code block anywhere (as opposed to, say, typing in a paragraph). */
function touchesCodeBlock(tr: Transaction): boolean {
  let touched = false;
  const holdsCode = (doc: PmNode, from: number, to: number) =>
    doc.nodesBetween(from, Math.min(to, doc.content.size), (node) => {
      if (node.type.name === "codeBlock") touched = true;
      return !touched && !node.isTextblock;
    });
  tr.mapping.maps.forEach((map, index) => {
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      if (touched) return;
      // What the step took away, in the document before it...
      holdsCode(tr.docs[index]!, oldStart, oldEnd);
      // ...and what it put in, where that ended up.
      const rest = tr.mapping.slice(index + 1);
      holdsCode(tr.doc, rest.map(newStart, -1), rest.map(newEnd, 1));
    });
  });
  return touched;
}

/**
 * Marks code blocks unspellchecked and numbered ones with `fv-linenums`; a new
 * set arrives as transaction meta. Typing outside code blocks only maps the
 * decorations, so long pages don't pay a walk over every block per keystroke.
 */
export const codeLineNumbers = createExtension(({ options }: ExtensionOptions<{ ids: ReadonlySet<string> }>) => ({
  key: "code-line-numbers",
  prosemirrorPlugins: [
    new Plugin<LineNumberState>({
      key: lineNumbersKey,
      state: {
        init: (_, state) => ({ ids: options.ids, decorations: codeBlockDecorations(state.doc, options.ids) }),
        apply(tr, value, _old, state) {
          const ids = (tr.getMeta(lineNumbersKey) as ReadonlySet<string> | undefined) ?? value.ids;
          if (ids === value.ids && !tr.docChanged) return value;
          if (ids === value.ids && !touchesCodeBlock(tr)) {
            return { ids, decorations: value.decorations.map(tr.mapping, tr.doc) };
          }
          return { ids, decorations: codeBlockDecorations(state.doc, ids) };
        },
      },
      props: {
        decorations(state) {
          return lineNumbersKey.getState(state)?.decorations;
        },
      },
    }),
  ],
}));

/**
 * Whether a transaction leaves every code block as it was: only text replaced or marks
 * changed, all outside code blocks. Any other kind of step (a block's attributes, say a
 * code block's language) counts as a change.
 */
export function leavesCodeAlone(tr: Transaction): boolean {
  return (
    tr.steps.every((step) => step instanceof ReplaceStep || step instanceof AddMarkStep || step instanceof RemoveMarkStep) && !touchesCodeBlock(tr)
  );
}

interface HighlightState {
  cache: { invalidate(tr: Transaction): unknown };
  decorations?: DecorationSet;
  promises: unknown;
}

const isHighlightState = (value: unknown): value is HighlightState => typeof (value as HighlightState | undefined)?.cache?.invalidate === "function";

/**
 * The code highlighter, which on its own re-reads every code block of the page on every
 * change to the document: a walk over all blocks per keystroke. Changes that leave the
 * code blocks alone only move its decorations along, as it does for a mere selection change.
 */
export function codeHighlighting(options: Parameters<typeof SyntaxHighlightingExtension>[0]): ExtensionFactoryInstance {
  const instance = SyntaxHighlightingExtension(options);
  return (context) => {
    const extension = instance(context);
    for (const plugin of extension.prosemirrorPlugins ?? []) {
      const field = plugin.spec.state;
      if (!field) continue;
      const apply = field.apply;
      field.apply = function (tr, value, oldState, newState) {
        if (tr.docChanged && isHighlightState(value) && leavesCodeAlone(tr)) {
          return { ...value, cache: value.cache.invalidate(tr), decorations: value.decorations?.map(tr.mapping, tr.doc) };
        }
        return apply.call(this, tr, value, oldState, newState);
      };
    }
    return extension;
  };
}

/** Positions of the code blocks' container nodes, in document order, from the decorations kept above. */
export function codeBlockPositions(state: EditorState): number[] {
  const decorations = lineNumbersKey.getState(state)?.decorations;
  if (!decorations) return [];
  return decorations
    .find()
    .map((decoration) => decoration.from - 1)
    .sort((a, b) => a - b);
}

const pageLinkSpaceKey = new PluginKey<number | null>("fv-page-link-space");

/**
 * Puts a page link and the space after it at the cursor. The caret lands past that
 * space, so the space most people type next anyway is taken as already there.
 */
export function insertPageLink(editor: PageEditorInstance, pageId: string, label: string) {
  editor.insertInlineContent([{ type: "pageLink", props: { pageId, label } }, " "]);
  const view = editor.prosemirrorView;
  if (!view) return;
  view.dispatch(view.state.tr.setMeta(pageLinkSpaceKey, view.state.selection.head));
}

/** Swallows one space typed straight after a page link inserted from the "@" menu. */
export const pageLinkSpace = createExtension({
  key: "page-link-space",
  prosemirrorPlugins: [
    new Plugin<number | null>({
      key: pageLinkSpaceKey,
      state: {
        init: () => null,
        apply(tr, caret) {
          const marked = tr.getMeta(pageLinkSpaceKey) as number | undefined;
          if (marked !== undefined) return marked;
          // Anything else that happens (typing, moving the caret) ends the offer.
          return caret !== null && !tr.docChanged && tr.selection.empty && tr.selection.head === caret ? caret : null;
        },
      },
      props: {
        handleTextInput(view, from, to, text) {
          const caret = pageLinkSpaceKey.getState(view.state);
          if (caret === null || text !== " " || from !== caret || to !== caret) return false;
          view.dispatch(view.state.tr.setMeta(pageLinkSpaceKey, null));
          return true;
        },
      },
    }),
  ],
});

/** Blocks the caret can't simply be put at the end of to carry on typing below them. */
const BLOCKS_TO_LEAVE = new Set(["codeBlock", "chart", "diagram", "table", "image", "video", "audio", "file"]);

/** Puts the caret in an empty paragraph after the page's last block, adding one unless it is there already. */
export function continueBelowLastBlock(editor: PageEditorInstance): void {
  const last = editor.document[editor.document.length - 1];
  if (!last) return;
  const emptyParagraph = last.type === "paragraph" && Array.isArray(last.content) && last.content.length === 0;
  if (!BLOCKS_TO_LEAVE.has(last.type) || emptyParagraph) {
    editor.setTextCursorPosition(last, "end");
  } else {
    const [paragraph] = editor.insertBlocks([{ type: "paragraph" }], last, "after");
    if (paragraph) editor.setTextCursorPosition(paragraph, "start");
  }
  editor.focus();
}

/** Down on the last line of a code block that ends the page goes on into a new paragraph below it. */
export const leaveLastCodeBlock = createExtension({
  key: "leave-last-code-block",
  keyboardShortcuts: {
    ArrowDown: ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view) return false;
      const { selection } = view.state;
      const { $head } = selection;
      if (!selection.empty || $head.parent.type.name !== "codeBlock") return false;
      if ($head.parent.textContent.slice($head.parentOffset).includes("\n")) return false;
      const block = editor.getTextCursorPosition().block;
      if (editor.document[editor.document.length - 1]?.id !== block.id) return false;
      continueBelowLastBlock(editor as PageEditorInstance);
      return true;
    },
  },
});

/** Whether the caret is in the table's last row, on the last line of its cell's text. */
function onTableBottom(view: EditorView): boolean {
  const { selection } = view.state;
  const { $head } = selection;
  if (!selection.empty) return false;
  for (let depth = $head.depth; depth > 0; depth--) {
    if ($head.node(depth).type.spec.tableRole !== "row") continue;
    const table = $head.node(depth - 1);
    if ($head.index(depth - 1) !== table.childCount - 1) return false;
    try {
      // A cell's text can wrap: Down on an upper line stays in the cell.
      return view.endOfTextblock("down");
    } catch {
      // Nothing laid out to measure (the editor not drawn): the text block's end decides.
      return $head.parentOffset === $head.parent.content.size;
    }
  }
  return false;
}

/** Whether the page ends with the block that holds the caret. */
function caretInLastBlock(editor: PageEditorInstance): boolean {
  try {
    return editor.document[editor.document.length - 1]?.id === editor.getTextCursorPosition().block.id;
  } catch {
    return false;
  }
}

/**
 * Tab in a table's last cell adds a row and goes into it, as it would go on to the
 * next cell; Down on a table's bottom line and Ctrl+End in a table that ends the
 * page go on into a paragraph below it, which is made when there is none.
 */
export const tableKeys = createExtension({
  key: "table-keys",
  keyboardShortcuts: {
    Tab: ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view || !isInTable(view.state) || goToNextCell(1)(view.state)) return false;
      if (!addRowAfter(view.state, view.dispatch)) return false;
      goToNextCell(1)(view.state, view.dispatch);
      return true;
    },
    ArrowDown: ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view || !isInTable(view.state) || !onTableBottom(view) || !caretInLastBlock(editor as PageEditorInstance)) return false;
      continueBelowLastBlock(editor as PageEditorInstance);
      return true;
    },
    "Mod-End": ({ editor }) => {
      const view = editor.prosemirrorView;
      if (!view || !isInTable(view.state) || !caretInLastBlock(editor as PageEditorInstance)) return false;
      continueBelowLastBlock(editor as PageEditorInstance);
      return true;
    },
  },
});
