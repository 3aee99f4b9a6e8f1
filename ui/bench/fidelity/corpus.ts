// The corpus of real Markdown documents that nobody here wrote: the READMEs that
// ship inside the interface's npm packages. The rule picks them from the lock file
// alone, so every machine that installed from the same lock file gets the same list:
//   1. every entry "node_modules/<name>" of the lock file's `packages` (top-level
//      installs only, not nested copies), leaving out entries marked optional,
//      which are platform builds that only some machines install;
//   2. sorted by package name (code-unit order);
//   3. the package folder's file named README.md in any letter case;
//   4. of size between CORPUS_MIN_BYTES and CORPUS_MAX_BYTES, inclusive;
//   5. the first CORPUS_SIZE of those.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

export const CORPUS_SIZE = 120;
export const CORPUS_MIN_BYTES = 2 * 1024;
export const CORPUS_MAX_BYTES = 32 * 1024;

export interface CorpusDocument {
  name: string;
  text: string;
}

interface LockEntry {
  optional?: boolean;
  link?: boolean;
}

export function corpus(uiRoot: string): CorpusDocument[] {
  const lock = JSON.parse(readFileSync(join(uiRoot, "package-lock.json"), "utf8")) as { packages: Record<string, LockEntry> };
  const names = Object.entries(lock.packages)
    .filter(([key, entry]) => key.startsWith("node_modules/") && !key.includes("/node_modules/", 1) && !entry.optional && !entry.link)
    .map(([key]) => key.slice("node_modules/".length))
    .sort();
  const documents: CorpusDocument[] = [];
  for (const name of names) {
    const folder = join(uiRoot, "node_modules", name);
    let readme: string | undefined;
    try {
      readme = readdirSync(folder).find((file) => file.toLowerCase() === "readme.md");
    } catch {
      // A package listed but not installed here: the lock file and the install disagree.
      throw new Error(`${name} is in the lock file but not installed; run npm ci in ui/`);
    }
    if (readme === undefined) continue;
    const size = statSync(join(folder, readme)).size;
    if (size < CORPUS_MIN_BYTES || size > CORPUS_MAX_BYTES) continue;
    documents.push({ name: `${name}/${readme}`, text: readFileSync(join(folder, readme), "utf8") });
    if (documents.length === CORPUS_SIZE) break;
  }
  return documents;
}
