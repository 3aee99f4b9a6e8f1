// Which code blocks of a page show line numbers: a viewing preference kept in
// local storage per page, not part of the document.

const key = (pageId: string) => "fv2:lnums:" + pageId;

export function loadLineNumberIds(pageId: string): Set<string> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(key(pageId)) ?? "[]");
    return new Set(Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : []);
  } catch {
    // Refused or damaged storage: the page opens without line numbers, as a new one does.
    return new Set();
  }
}

export function saveLineNumberIds(pageId: string, ids: ReadonlySet<string>): void {
  try {
    localStorage.setItem(key(pageId), JSON.stringify([...ids]));
  } catch {
    // A full or refused storage only costs the preference; the numbers stay on screen.
  }
}
