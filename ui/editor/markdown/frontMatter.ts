import { inlineText, type Block } from "../document";

// YAML front matter, as documentation sites write it: a "---" line as the file's
// very first line, the YAML, and a closing "---" (or "...") line. It is kept as
// a YAML code block at the top of the page, which export writes back verbatim.

export const FRONT_MATTER_LANGUAGE = "yaml";

const OPENING = /^\uFEFF?---[ \t]*\n/;
const CLOSING_LINE = /^(?:---|\.\.\.)[ \t]*$/;

/** The front matter's YAML and the Markdown after it, or null when the text has none. Line ends are LF. */
export function splitFrontMatter(text: string): { yaml: string; rest: string } | null {
  const opening = OPENING.exec(text);
  if (!opening) return null;
  let offset = opening[0].length;
  while (offset <= text.length) {
    const end = text.indexOf("\n", offset);
    const lineEnd = end === -1 ? text.length : end;
    if (CLOSING_LINE.test(text.slice(offset, lineEnd))) {
      const body = text.slice(opening[0].length, offset);
      return { yaml: body.endsWith("\n") ? body.slice(0, -1) : body, rest: end === -1 ? "" : text.slice(end + 1) };
    }
    if (end === -1) break;
    offset = end + 1;
  }
  // No closing line: this is a rule and whatever follows it, as Markdown reads it.
  return null;
}

export function frontMatterBlock(yaml: string): Block {
  return {
    type: "codeBlock",
    props: { language: FRONT_MATTER_LANGUAGE },
    content: yaml === "" ? [] : [{ type: "text", text: yaml, styles: {} }],
    children: [],
  };
}

/**
 * The YAML a page's first block holds as its front matter: a YAML code block
 * without children whose text has no line that would close the front matter
 * early. Such a block anywhere else, or with such a line, is ordinary code.
 */
export function frontMatterOf(blocks: readonly Block[]): string | undefined {
  const first = blocks[0];
  if (first?.type !== "codeBlock" || (first.children?.length ?? 0) > 0) return undefined;
  const language = first.props?.language;
  if (typeof language !== "string" || language.trim() !== FRONT_MATTER_LANGUAGE) return undefined;
  const yaml = inlineText(first.content);
  if (yaml.split("\n").some((line) => CLOSING_LINE.test(line))) return undefined;
  return yaml;
}

export function writeFrontMatter(yaml: string): string {
  return yaml === "" ? "---\n---\n" : `---\n${yaml}\n---\n`;
}
