// Duplicating a page (or a folder, or a page with its subpages) as pure steps:
// the copied nodes with fresh ids, and each copied page's document with the
// links between the copied pages pointing at the copies; and a renamed page's
// leading heading. Files are read and written by the tree edits; nothing here
// touches the host.

import type { Block } from "../editor/document";
import { isFolder, type PageNode } from "./tree";

export interface CopiedTree {
  /** The copy of the node, with its copied descendants. */
  node: PageNode;
  /** Original page id → id of its copy, for every copied page (folders have no file). */
  pageIds: Map<string, string>;
}

/**
 * A copy of the node with a fresh id and the given title. With `subpages` its
 * descendants come along with fresh ids and their own titles; without, the copy
 * has no children. Icon, cover and tags are kept: the cover's image file is
 * shared, and deleting a page never removes images, so it keeps resolving.
 */
export function copyTree(node: PageNode, title: string, subpages: boolean, newId: () => string): CopiedTree {
  const pageIds = new Map<string, string>();
  const copy = (original: PageNode, copiedTitle: string, deep: boolean): PageNode => {
    const id = newId();
    if (!isFolder(original)) pageIds.set(original.id, id);
    const next: PageNode = { ...original, id, title: copiedTitle, children: [] };
    if (original.tags) next.tags = [...original.tags];
    if (deep) next.children = original.children.map((child) => copy(child, child.title, true));
    return next;
  };
  return { node: copy(node, title, subpages), pageIds };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/**
 * The document of a copied page: links to pages that were copied along point
 * at their copies (so a copied subtree links within itself), every other part
 * is kept as it was, blocks and inline items this version does not know included.
 */
export function relinkedDocument(blocks: readonly Block[], pageIds: ReadonlyMap<string, string>): Block[] {
  const walk = (value: unknown): unknown => {
    if (Array.isArray(value)) return value.map(walk);
    if (!isObject(value)) return value;
    const next: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) next[key] = walk(member);
    if (next.type === "pageLink" && isObject(next.props) && typeof next.props.pageId === "string") {
      const copied = pageIds.get(next.props.pageId);
      if (copied !== undefined) next.props = { ...next.props, pageId: copied };
    }
    return next;
  };
  return walk(blocks) as Block[];
}

/**
 * When the document names its page through a leading heading, that heading
 * gets the copy's suffix too: otherwise the copy's first save would give it the
 * original's title back. `suffix` is what the copy's title adds to the original's.
 */
export function retitledDocument(blocks: readonly Block[], originalTitle: string, suffix: string): Block[] {
  const first = blocks[0];
  if (!first || first.type !== "heading" || suffix === "") return [...blocks];
  const content = first.content;
  const runs = typeof content === "string" ? (content === "" ? [] : [{ type: "text", text: content, styles: {} }]) : content;
  if (!Array.isArray(runs)) return [...blocks];
  const text = runs.map((item) => (isObject(item) && item.type === "text" && typeof item.text === "string" ? item.text : "")).join("");
  // Only a heading that really carries the page's name: one holding links or other items is left alone.
  if (text.trim() === "" || text.trim() !== originalTitle.trim() || runs.some((item) => !isObject(item) || item.type !== "text")) return [...blocks];
  return [{ ...first, content: [...runs, { type: "text", text: suffix, styles: {} }] }, ...blocks.slice(1)];
}

/**
 * A page whose document begins with a heading takes its title from that heading at every save,
 * so a rename from the tree renames the heading as well: the document with the heading's text
 * replaced (its first run's styles kept), the same blocks when the heading already reads so, or
 * "items" when the heading holds more than text (a link) that a plain title would lose. Null
 * when the document does not begin with a heading and keeps the title it is given.
 */
export function renamedHeadingDocument(blocks: readonly Block[], title: string): Block[] | "items" | null {
  const first = blocks[0];
  if (!first || first.type !== "heading") return null;
  const content = first.content;
  const runs = typeof content === "string" ? (content === "" ? [] : [{ type: "text", text: content, styles: {} }]) : content;
  if (!Array.isArray(runs)) return null;
  if (runs.some((item) => !isObject(item) || item.type !== "text" || typeof item.text !== "string")) return "items";
  const text = runs.map((item) => (item as { text: string }).text).join("");
  if (text.trim() === title.trim()) return [...blocks];
  const lead = runs[0] as { styles?: unknown } | undefined;
  const styles = lead && isObject(lead.styles) ? lead.styles : {};
  return [{ ...first, content: [{ type: "text", text: title, styles }] }, ...blocks.slice(1)];
}
