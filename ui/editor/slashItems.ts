// Where the system's own slash-menu items go among the editor's standard ones,
// and which items a typed query keeps. Pure, so the rules are tested directly.

export interface MenuItemLike {
  title: string;
  group?: string;
  aliases?: readonly string[];
}

/**
 * Each extra item goes directly after the last item already present with the
 * same group (items placed earlier count), or at the end when none has it.
 */
export function placeByGroup<T extends MenuItemLike>(standard: readonly T[], extra: readonly T[]): T[] {
  const items = [...standard];
  for (const item of extra) {
    let last = -1;
    items.forEach((present, index) => {
      if (present.group === item.group) last = index;
    });
    if (last === -1) items.push(item);
    else items.splice(last + 1, 0, item);
  }
  return items;
}

/** Items whose title or one of whose aliases contains the query, ignoring case. */
export function filterByQuery<T extends MenuItemLike>(items: readonly T[], query: string): T[] {
  const wanted = query.toLowerCase();
  return items.filter(
    (item) => item.title.toLowerCase().includes(wanted) || (item.aliases ?? []).some((alias) => alias.toLowerCase().includes(wanted)),
  );
}

/**
 * The most pages the "@" menu lists at once. Every page listed is drawn as a menu row, so a
 * workspace of many thousand pages would otherwise draw them all at the "@" (close to a minute for
 * 50,000); typing part of a title narrows the list to the page wanted.
 */
export const PAGE_LINK_MENU_LIMIT = 50;

/**
 * The pages the "@" menu lists for the query, in their order, at most `limit`, each with the
 * title it shows ("Untitled" for an empty one, which that word then finds). The search stops at
 * the limit, so a keystroke looks at no more pages than it has to.
 */
export function matchingPages<T extends { title: string }>(
  pages: readonly T[],
  query: string,
  untitled: string,
  limit = PAGE_LINK_MENU_LIMIT,
): { page: T; title: string }[] {
  const wanted = query.toLowerCase();
  const found: { page: T; title: string }[] = [];
  for (const page of pages) {
    if (found.length >= limit) break;
    const title = page.title || untitled;
    if (title.toLowerCase().includes(wanted)) found.push({ page, title });
  }
  return found;
}
