import { createContext } from "react";
import { flattenPages, type Manifest } from "./tree";

export interface PageLinkTarget {
  title: string;
  icon?: string;
}

/** What page-link chips ask of the shell: open a page, or its live title and icon. */
export interface PageLinkResolver {
  openPage: (id: string) => void;
  lookup: (id: string) => PageLinkTarget | undefined;
}

// The editor brings its own provider for this; until it does, the shell's
// resolver travels in this context so the pipeline is complete.
export const PageLinkResolverContext = createContext<PageLinkResolver>({ openPage: () => {}, lookup: () => undefined });

export interface DerivedPages {
  /** Every page of the tree in pre-order, for inserting page links. */
  pages: { id: string; title: string; icon?: string }[];
  /** Pages of the live tree only: pages in the bin are not found. */
  lookup: Map<string, PageLinkTarget>;
}

export function derivePages(manifest: Manifest | null): DerivedPages {
  const pages = flattenPages(manifest?.pages ?? []).map((node) =>
    node.icon === undefined ? { id: node.id, title: node.title } : { id: node.id, title: node.title, icon: node.icon },
  );
  const lookup = new Map<string, PageLinkTarget>();
  for (const page of pages) if (!lookup.has(page.id)) lookup.set(page.id, page.icon === undefined ? { title: page.title } : { title: page.title, icon: page.icon });
  return { pages, lookup };
}
