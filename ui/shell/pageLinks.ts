// What the shell derives from the tree for the editor: the page list for
// inserting links and the lookup behind the page-link resolver.

import type { PageInfo } from "../editor/pageLinkResolver";
import { flattenPages, type Manifest } from "./tree";

export interface DerivedPages {
  /** Every page of the tree in pre-order, for inserting page links. */
  pages: { id: string; title: string; icon?: string }[];
  /** Pages of the live tree only: pages in the bin are not found. */
  lookup: Map<string, PageInfo>;
}

export function derivePages(manifest: Manifest | null): DerivedPages {
  const pages = flattenPages(manifest?.pages ?? []).map((node) =>
    node.icon === undefined ? { id: node.id, title: node.title } : { id: node.id, title: node.title, icon: node.icon },
  );
  const lookup = new Map<string, PageInfo>();
  for (const page of pages)
    if (!lookup.has(page.id)) lookup.set(page.id, page.icon === undefined ? { title: page.title } : { title: page.title, icon: page.icon });
  return { pages, lookup };
}
