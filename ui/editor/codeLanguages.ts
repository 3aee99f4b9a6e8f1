// The languages a code block knows. The key is what a block's `language` stores
// and what a Markdown fence carries; the name is what the picker shows.

export interface CodeLanguage {
  key: string;
  name: string;
  aliases: readonly string[];
}

export const CODE_LANGUAGES: readonly CodeLanguage[] = [
  { key: "text", name: "Plain Text", aliases: ["plaintext", "txt"] },
  { key: "bash", name: "Bash", aliases: ["sh", "shell", "zsh"] },
  { key: "c", name: "C", aliases: [] },
  { key: "cpp", name: "C++", aliases: ["c++"] },
  { key: "csharp", name: "C#", aliases: ["cs", "c#"] },
  { key: "css", name: "CSS", aliases: [] },
  { key: "diff", name: "Diff", aliases: [] },
  { key: "go", name: "Go", aliases: ["golang"] },
  { key: "graphql", name: "GraphQL", aliases: ["gql"] },
  { key: "html", name: "HTML", aliases: [] },
  { key: "java", name: "Java", aliases: [] },
  { key: "javascript", name: "JavaScript", aliases: ["js"] },
  { key: "json", name: "JSON", aliases: [] },
  { key: "jsx", name: "JSX", aliases: [] },
  { key: "kotlin", name: "Kotlin", aliases: ["kt"] },
  { key: "lua", name: "Lua", aliases: [] },
  { key: "markdown", name: "Markdown", aliases: ["md"] },
  { key: "php", name: "PHP", aliases: [] },
  { key: "powershell", name: "PowerShell", aliases: ["ps1", "pwsh", "ps"] },
  { key: "python", name: "Python", aliases: ["py"] },
  { key: "ruby", name: "Ruby", aliases: ["rb"] },
  { key: "rust", name: "Rust", aliases: ["rs"] },
  { key: "scss", name: "SCSS", aliases: [] },
  { key: "sql", name: "SQL", aliases: [] },
  { key: "swift", name: "Swift", aliases: [] },
  { key: "toml", name: "TOML", aliases: [] },
  { key: "tsx", name: "TSX", aliases: [] },
  { key: "typescript", name: "TypeScript", aliases: ["ts"] },
  { key: "xml", name: "XML", aliases: [] },
  { key: "yaml", name: "YAML", aliases: ["yml"] },
  // Recognised so that the Markdown forms of diagrams and charts stay what they
  // are, but never offered in the picker.
  { key: "mermaid", name: "Mermaid", aliases: [] },
  { key: "folvane-chart", name: "Chart", aliases: [] },
];

const NOT_PICKABLE: ReadonlySet<string> = new Set(["mermaid", "folvane-chart"]);

/** The languages the picker offers, in table order. */
export const PICKER_LANGUAGES: readonly CodeLanguage[] = CODE_LANGUAGES.filter((lang) => !NOT_PICKABLE.has(lang.key));

/** The key a name stands for: the key itself or one of its aliases, compared exactly. */
export function resolveCodeLanguage(name: string): string | undefined {
  return CODE_LANGUAGES.find((lang) => lang.key === name || lang.aliases.includes(name))?.key;
}

/** Keys that are never highlighted, whatever the table says. */
const PLAIN_KEYS: ReadonlySet<string> = new Set(["text", "none", "plaintext", "txt"]);

/** The grammar to highlight a stored language with, or none for plain text and unknown names. */
export function highlightLanguage(stored: string): string | undefined {
  if (PLAIN_KEYS.has(stored)) return undefined;
  const key = resolveCodeLanguage(stored);
  return key === undefined || PLAIN_KEYS.has(key) ? undefined : key;
}

/** What the picker's trigger shows: the table's name for a key, else the stored text itself. */
export function languageLabel(stored: string): string {
  return CODE_LANGUAGES.find((lang) => lang.key === stored)?.name ?? stored;
}

/**
 * The picker's languages for what is typed into its search field: those whose
 * name, key or an alias is the text first, then those whose name begins with it,
 * then whose key or an alias does, then those that contain it elsewhere, each in
 * table order; letter case does not count.
 */
export function filterLanguages(query: string): CodeLanguage[] {
  const text = query.trim().toLowerCase();
  if (text === "") return [...PICKER_LANGUAGES];
  const words = (lang: CodeLanguage) => [lang.name.toLowerCase(), lang.key, ...lang.aliases];
  const rank = (lang: CodeLanguage) => {
    const all = words(lang);
    if (all.includes(text)) return 0;
    if (all[0]!.startsWith(text)) return 1;
    if (all.some((word) => word.startsWith(text))) return 2;
    return all.some((word) => word.includes(text)) ? 3 : 4;
  };
  return PICKER_LANGUAGES.map((lang) => ({ lang, rank: rank(lang) }))
    .filter((entry) => entry.rank < 4)
    .sort((a, b) => a.rank - b.rank)
    .map((entry) => entry.lang);
}
