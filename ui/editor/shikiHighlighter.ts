// Loaded on first use only: the highlighter, its WebAssembly regex engine and the
// single theme. Grammars are separate chunks, each fetched when a code block of
// that language is first highlighted.
import { createBundledHighlighter } from "shiki/core";
import { createOnigurumaEngine } from "shiki/engine/oniguruma";
import type { LanguageInput, ThemeInput } from "shiki/core";

type Loader = LanguageInput;

// Lets anyone check (tests, profiling) that opening an ordinary page fetched none of this.
performance.mark("fv:highlighter-loaded");

const GRAMMARS: Record<string, Loader> = {
  bash: () => import("@shikijs/langs/bash"),
  c: () => import("@shikijs/langs/c"),
  cpp: () => import("@shikijs/langs/cpp"),
  csharp: () => import("@shikijs/langs/csharp"),
  css: () => import("@shikijs/langs/css"),
  diff: () => import("@shikijs/langs/diff"),
  go: () => import("@shikijs/langs/go"),
  graphql: () => import("@shikijs/langs/graphql"),
  html: () => import("@shikijs/langs/html"),
  java: () => import("@shikijs/langs/java"),
  javascript: () => import("@shikijs/langs/javascript"),
  json: () => import("@shikijs/langs/json"),
  jsx: () => import("@shikijs/langs/jsx"),
  kotlin: () => import("@shikijs/langs/kotlin"),
  lua: () => import("@shikijs/langs/lua"),
  markdown: () => import("@shikijs/langs/markdown"),
  php: () => import("@shikijs/langs/php"),
  powershell: () => import("@shikijs/langs/powershell"),
  python: () => import("@shikijs/langs/python"),
  ruby: () => import("@shikijs/langs/ruby"),
  rust: () => import("@shikijs/langs/rust"),
  scss: () => import("@shikijs/langs/scss"),
  sql: () => import("@shikijs/langs/sql"),
  swift: () => import("@shikijs/langs/swift"),
  toml: () => import("@shikijs/langs/toml"),
  tsx: () => import("@shikijs/langs/tsx"),
  typescript: () => import("@shikijs/langs/typescript"),
  xml: () => import("@shikijs/langs/xml"),
  yaml: () => import("@shikijs/langs/yaml"),
  mermaid: () => import("@shikijs/langs/mermaid"),
};

const createHighlighter = createBundledHighlighter<string, string>({
  langs: GRAMMARS,
  themes: { "github-dark": (() => import("@shikijs/themes/github-dark")) as ThemeInput },
  engine: () => createOnigurumaEngine(import("shiki/wasm")),
});

// The tokenizer gives up on a line after a time limit and leaves the rest of it
// plain, and the editor keeps that result until the block is edited. The first
// line of a language also compiles its grammar, which on a busy machine takes
// longer than the default half second; the limit stays for runaway patterns only.
export const LINE_TIME_LIMIT_MS = 5000;

export async function createCodeHighlighter() {
  const highlighter = await createHighlighter({ themes: ["github-dark"], langs: [] });
  const codeToTokens = highlighter.codeToTokens.bind(highlighter);
  highlighter.codeToTokens = (code, options) => codeToTokens(code, { tokenizeTimeLimit: LINE_TIME_LIMIT_MS, ...options });
  return highlighter;
}
