// Page trees and page content for tests, built the way the manifest and the
// editor hold them. A node's title is its id in capitals unless given.

import type { PageNode } from "../tree";

export const page = (id: string, children: PageNode[] = [], extra: Partial<PageNode> = {}): PageNode => ({
  id,
  title: id.toUpperCase(),
  kind: "page",
  children,
  ...extra,
});

export const folder = (id: string, children: PageNode[] = [], extra: Partial<PageNode> = {}): PageNode => ({
  ...page(id, children, extra),
  kind: "folder",
});

/** A paragraph block holding one plain run of text. */
export const paragraph = (text: string, { id, props }: { id?: string; props?: Record<string, string> } = {}) => ({
  ...(id === undefined ? {} : { id }),
  type: "paragraph",
  ...(props === undefined ? {} : { props }),
  content: [{ type: "text", text, styles: {} }],
  children: [] as unknown[],
});
