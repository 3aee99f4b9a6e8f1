import type { Extension, ExtensionFactoryInstance } from "@blocknote/core";
import type { Node as PmNode } from "@tiptap/pm/model";
import { Plugin, type Transaction } from "@tiptap/pm/state";
import { AddMarkStep, RemoveMarkStep, ReplaceStep, type Step } from "@tiptap/pm/transform";
import { DecorationSet } from "@tiptap/pm/view";

function editsInlineContent(step: Step, doc: PmNode): boolean {
  if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) return true;
  // Not a ReplaceAroundStep either, which wraps or lifts blocks.
  if (!(step instanceof ReplaceStep)) return false;
  const { from, to, slice } = step as ReplaceStep & { from: number; to: number };
  if (slice.openStart !== 0 || slice.openEnd !== 0) return false;
  let inline = true;
  slice.content.forEach((node) => {
    if (!node.isInline) inline = false;
  });
  if (!inline) return false;
  const $from = doc.resolve(from);
  return $from.parent.isTextblock && (from === to || $from.sameParent(doc.resolve(to)));
}

/**
 * Whether a transaction only changes text and inline marks inside the text blocks it touches: no
 * block is added, removed, moved or given other attributes. Typing, deleting within a line and
 * formatting are such edits; splitting a line, joining two or changing a block's type are not.
 */
export function editsTextOnly(tr: Transaction): boolean {
  return tr.steps.every((step, index) => editsInlineContent(step, tr.docs[index]!));
}

interface DecorationState {
  decorations?: DecorationSet;
}

/**
 * The numbered list's numbering, which on its own walks every block from the change to the end of
 * the page after every change. Numbers depend only on which blocks there are, so an edit of text
 * only moves them along.
 */
function numberingOnBlockChanges(plugin: Plugin): Plugin {
  const field = plugin.spec.state;
  if (!field) return plugin;
  return new Plugin({
    ...plugin.spec,
    state: {
      ...field,
      apply(tr, value: DecorationState, oldState, newState) {
        if (tr.docChanged && value?.decorations instanceof DecorationSet && editsTextOnly(tr)) {
          return { ...value, decorations: value.decorations.map(tr.mapping, tr.doc) };
        }
        return field.apply.call(this, tr, value, oldState, newState);
      },
    },
  });
}

type BlockSpecWithExtensions = { extensions?: readonly (Extension | ExtensionFactoryInstance)[] };

/** A block spec whose extensions' decoration plugins skip edits of text only (the numbered list's numbering). */
export function withNumberingOnBlockChanges<Spec extends BlockSpecWithExtensions>(spec: Spec): Spec {
  if (!spec.extensions) return spec;
  const extensions = spec.extensions.map((given): ExtensionFactoryInstance => (context) => {
    const extension = typeof given === "function" ? given(context) : given;
    return { ...extension, prosemirrorPlugins: extension.prosemirrorPlugins?.map(numberingOnBlockChanges) };
  });
  return { ...spec, extensions };
}
