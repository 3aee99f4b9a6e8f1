// Pure steps behind the page header: the cover's file name and the tag rules.

export const COVER_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "webp", "svg"];

/**
 * The extension of the chosen image, lower-cased. Only the file name counts:
 * a dot in a folder name ("/home/a.b/photo") must not put a path into the
 * destination.
 */
export function coverExtension(chosenPath: string): string {
  const name = chosenPath.slice(Math.max(chosenPath.lastIndexOf("/"), chosenPath.lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return extension === "" ? "png" : extension;
}

/** "assets/<page id>-<8 chars of a fresh UUID>.<ext>" */
export function coverDestination(pageId: string, chosenPath: string, uuid: string): string {
  return `assets/${pageId}-${uuid.slice(0, 8)}.${coverExtension(chosenPath)}`;
}

function hasTag(tags: readonly string[], tag: string): boolean {
  const wanted = tag.toLowerCase();
  return tags.some((existing) => existing.toLowerCase() === wanted);
}

/** The tags after committing the field's text, or null when nothing is added. */
export function tagsAfterAdding(tags: readonly string[], typed: string): string[] | null {
  const tag = typed.trim();
  if (tag === "" || hasTag(tags, tag)) return null;
  return [...tags, tag];
}

export const MAX_TAG_SUGGESTIONS = 8;

/** Known tags the page lacks that contain the typed text, ignoring letter case. */
export function tagSuggestions(allTags: readonly string[], pageTags: readonly string[], typed: string): string[] {
  const needle = typed.trim().toLowerCase();
  return allTags.filter((tag) => !hasTag(pageTags, tag) && tag.toLowerCase().includes(needle)).slice(0, MAX_TAG_SUGGESTIONS);
}
