const LINE_STARTS = /^(?:#{1,6}\s|\s*[-*+]\s|\s*\d+\.\s|>\s|```|~~~|\|.*\||\{%\s*hint)/m;
const ANYWHERE = /`[^`\n]+`|\[[^\]\n]*\]\([^)\n]*\)|\*\*[^*\n]+\*\*/;

/** Whether pasted text carries Markdown structure worth interpreting. */
export function looksLikeMarkdown(text: string): boolean {
  return LINE_STARTS.test(text) || ANYWHERE.test(text);
}
