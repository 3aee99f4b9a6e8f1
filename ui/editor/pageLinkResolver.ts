import { useLayoutEffect, type ReactNode } from "react";
import { useTranslation } from "../foundations/LanguageContext";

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

// Page-link chips are drawn by the editor outside React, as plain elements: they read the
// resolver from here and are told when it changes (the tree changed), so a page of many
// links costs no React render per link. The last resolver stays after its provider goes,
// so that the chips of the next page are drawn right the first time.
let current: PageLinkResolver = NO_RESOLVER;
const watchers = new Set<() => void>();
// The chips' own words ("Untitled", the missing page's tooltip) follow the interface's language.
let drawnIn = "";

export function currentPageLinkResolver(): PageLinkResolver {
  return current;
}

/** Calls `watcher` whenever the resolver changes; returns the way to stop. */
export function watchPageLinkResolver(watcher: () => void): () => void {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
}

function publish(resolver: PageLinkResolver, language: string): void {
  if (resolver === current && language === drawnIn) return;
  current = resolver;
  drawnIn = language;
  for (const watcher of [...watchers]) watcher();
}

/** Provides the resolver to the page-link chips of the editor inside. */
export function PageLinkResolverProvider({ value, children }: { value: PageLinkResolver; children?: ReactNode }) {
  const { language } = useTranslation();
  // Before the chips drawn in this commit are painted.
  useLayoutEffect(() => publish(value, language), [value, language]);
  return children;
}
