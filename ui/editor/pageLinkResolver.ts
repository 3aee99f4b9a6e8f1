import { createContext, useContext } from "react";

export interface PageInfo {
  title: string;
  icon?: string;
}

/** Provided around the editor by whoever shows pages: opens a page and looks one up in the live tree. */
export interface PageLinkResolver {
  openPage: (pageId: string) => void;
  lookup: (pageId: string) => PageInfo | undefined;
}

const NO_RESOLVER: PageLinkResolver = { openPage: () => {}, lookup: () => undefined };

export const PageLinkResolverContext = createContext<PageLinkResolver>(NO_RESOLVER);

export function usePageLinkResolver(): PageLinkResolver {
  return useContext(PageLinkResolverContext);
}
