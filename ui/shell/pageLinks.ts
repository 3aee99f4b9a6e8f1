// What the shell derives from the tree for the editor: the page list for
// inserting links and the lookup behind the page-link resolver.

import type { PageInfo } from "../editor/pageLinkResolver";
import { flattenPages, isFolder, nodeIndex, type Manifest } from "./tree";

export interface DerivedPages {
  /** Every page of the tree in pre-order, for inserting page links. */
  pages: { id: string; title: string; icon?: string }[];
  /** Pages of the live tree only: pages in the bin are not found. */
  lookup: { get(id: string): PageInfo | undefined };
}

/**
 * Done again for every change of the tree, so nothing is copied: the list holds the tree's own
 * nodes, and the lookup's index is only built once a page link asks for it.
 */
export function derivePages(manifest: Manifest | null): DerivedPages {
  const tree = manifest?.pages ?? [];
  const pages = flattenPages(tree);
  const lookup = {
    get(id: string): PageInfo | undefined {
      const node = nodeIndex(tree).get(id);
      return node && !isFolder(node) ? node : undefined;
    },
  };
  return { pages, lookup };
}
