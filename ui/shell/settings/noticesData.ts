// The component notices as the build wrote them beside the interface, and the few rules the list
// applies to them. Fetched when the list is shown, so the large data never rides in the main chunk.

export interface NoticePackage {
  name: string;
  version: string;
  license: string;
  /** The ecosystem the package comes from: "npm" for the interface, "deb" for the host. */
  eco: string;
  repo: string;
  /** Key into `texts`, or null when the package ships no licence text. */
  textId: string | null;
}

export interface NoticesData {
  generatedAt: string;
  packages: NoticePackage[];
  texts: Record<string, string>;
}

export const NOTICES_FILE = "component-notices.json";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** The data of a parsed file; an entry without a name is left out rather than shown blank. */
export function readNotices(raw: unknown): NoticesData {
  if (typeof raw !== "object" || raw === null || !Array.isArray((raw as NoticesData).packages)) {
    throw new Error("malformed component notices");
  }
  const data = raw as Record<string, unknown>;
  const texts = typeof data.texts === "object" && data.texts !== null ? (data.texts as Record<string, unknown>) : {};
  const packages = (data.packages as unknown[]).flatMap((entry): NoticePackage[] => {
    if (typeof entry !== "object" || entry === null) return [];
    const p = entry as Record<string, unknown>;
    if (!text(p.name)) return [];
    const textId = typeof p.textId === "string" && typeof texts[p.textId] === "string" ? p.textId : null;
    return [{ name: text(p.name), version: text(p.version), license: text(p.license), eco: text(p.eco), repo: text(p.repo), textId }];
  });
  const ownTexts = Object.fromEntries(Object.entries(texts).filter(([, value]) => typeof value === "string")) as Record<string, string>;
  return { generatedAt: text(data.generatedAt), packages, texts: ownTexts };
}

/** Loads the notices file that sits beside the page, in the app's own scheme or on the host server. */
export async function loadNotices(): Promise<NoticesData> {
  const response = await fetch(new URL(NOTICES_FILE, document.baseURI), { cache: "no-store" });
  if (!response.ok) throw new Error(`component notices: ${response.status}`);
  return readNotices(await response.json());
}

/** The packages whose name or licence contains the filter (trimmed, case ignored), in their order. */
export function filterNotices(packages: readonly NoticePackage[], filter: string): NoticePackage[] {
  const wanted = filter.trim().toLowerCase();
  if (!wanted) return [...packages];
  return packages.filter((p) => p.name.toLowerCase().includes(wanted) || p.license.toLowerCase().includes(wanted));
}

/** One entry among packages that share a name across ecosystems or versions. */
export function noticeKey(p: NoticePackage): string {
  return `${p.eco}\u0000${p.name}\u0000${p.version}`;
}

/** A repository address as a reader would type it: no "git+" scheme prefix, no ".git" suffix. */
export function repoAddress(repo: string): string {
  return repo.replace(/^git\+/, "").replace(/\.git$/, "");
}
