import { blockToNode } from "@blocknote/core";
import type { Schema } from "@tiptap/pm/model";
import type { Translate } from "../foundations/LanguageContext";
import { completeBlock, inlineText, type Block } from "./document";
import { fitDocument, type FitChange } from "./documentFit";

export interface HoldableBlocks {
  blocks: Block[];
  changes: FitChange[];
}

function holds(schema: Schema, block: Block): boolean {
  try {
    blockToNode(block as never, schema).check();
    return true;
  } catch {
    // Whatever the component refuses in it, the caller shows the block another way.
    return false;
  }
}

/**
 * Blocks that the editor with this schema takes as they are: repaired where the
 * document says more than the editor can hold (`fitDocument`), completed, and each
 * one tried against the schema. A block still refused after that keeps its children
 * and, when it has text, shows that text as a paragraph; it goes only when nothing of
 * it can be shown.
 */
export function holdableBlocks(schema: Schema, stored: readonly unknown[], newId: () => string): HoldableBlocks {
  const fitted = fittedBlocks(stored, newId);
  const changes = [...fitted.changes];
  const refused = () => {
    if (!changes.some((change) => change.kind === "block")) changes.push({ kind: "block" });
  };
  const place = (block: Block): Block[] => {
    if (holds(schema, block)) return [block];
    const children = (block.children ?? []).flatMap(place);
    refused();
    const alone = { ...block, children };
    if (holds(schema, { ...block, children: [] })) return [alone];
    const text = inlineText(block.content);
    if (text === "") return children;
    return [{ id: block.id, type: "paragraph", props: {}, content: [{ type: "text", text, styles: {} }], children }];
  };
  return { blocks: fitted.blocks.flatMap(place), changes };
}

/**
 * The repairs and completion of `holdableBlocks` without trying each block against
 * the schema: what a page is loaded with first, the check being left for a load that fails.
 */
export function fittedBlocks(stored: readonly unknown[], newId: () => string): HoldableBlocks {
  const fitted = fitDocument(stored);
  return { blocks: fitted.blocks.map((block) => completeBlock(block, newId)), changes: fitted.changes };
}

/** What the editor shows differently from the document, as one phrase list for a message. */
export function changesText(changes: readonly FitChange[], t: Translate): string {
  const parts: string[] = [];
  const styles = changes.flatMap((change) => (change.kind === "style" ? [t("editor.adaptedName", { name: change.name })] : []));
  if (styles.length) parts.push(t("editor.adaptedStyles", { names: styles.join(", ") }));
  if (changes.some((change) => change.kind === "item")) parts.push(t("editor.adaptedItems"));
  if (changes.some((change) => change.kind === "block")) parts.push(t("editor.adaptedBlocks"));
  return parts.join("; ");
}
