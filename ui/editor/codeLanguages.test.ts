import { describe, expect, it } from "vitest";
import { CODE_LANGUAGES, PICKER_LANGUAGES, filterLanguages, highlightLanguage, languageLabel, resolveCodeLanguage } from "./codeLanguages";

describe("resolveCodeLanguage", () => {
  it.each([
    ["python", "python"],
    ["py", "python"],
    ["yml", "yaml"],
    ["c++", "cpp"],
    ["c#", "csharp"],
    ["ps", "powershell"],
    ["txt", "text"],
    ["mermaid", "mermaid"],
    ["folvane-chart", "folvane-chart"],
    ["Python", undefined],
    ["brainfuck", undefined],
    ["", undefined],
  ])("%j resolves to %j", (name, key) => {
    expect(resolveCodeLanguage(name)).toBe(key);
  });
});

describe("the language table", () => {
  it("has 32 languages and the picker never offers Mermaid or Chart", () => {
    expect(CODE_LANGUAGES).toHaveLength(32);
    expect(PICKER_LANGUAGES.map((lang) => lang.name)).not.toContain("Mermaid");
    expect(PICKER_LANGUAGES.map((lang) => lang.name)).not.toContain("Chart");
    expect(PICKER_LANGUAGES).toHaveLength(30);
  });

  it("shows a stored alias by its own text and a key by its name", () => {
    expect(languageLabel("yml")).toBe("yml");
    expect(languageLabel("yaml")).toBe("YAML");
    expect(languageLabel("cobol")).toBe("cobol");
  });

  it("highlights aliases as their language and plain text not at all", () => {
    expect(highlightLanguage("yml")).toBe("yaml");
    for (const plain of ["text", "none", "plaintext", "txt", "cobol"]) expect(highlightLanguage(plain)).toBeUndefined();
  });
});

describe("filterLanguages", () => {
  it.each([
    ["", PICKER_LANGUAGES.map((lang) => lang.name)],
    ["py", ["Python"]],
    ["PY", ["Python"]],
    // A name, key or alias typed whole comes first.
    [" ts ", ["TypeScript", "TSX"]],
    ["js", ["JavaScript", "JSON", "JSX"]],
    // Names that begin with the text come before those that only contain it.
    ["sc", ["SCSS", "JavaScript", "TypeScript"]],
    // Then names before keys and aliases ("sh" for Bash).
    ["s", ["SCSS", "SQL", "Swift", "Bash", "C#", "CSS", "JavaScript", "JSON", "JSX", "PowerShell", "Rust", "TSX", "TypeScript"]],
    ["yml", ["YAML"]],
    ["mermaid", []],
    ["chart", []],
    ["zzz", []],
  ])("%j offers %j", (query, names) => {
    expect(filterLanguages(query).map((lang) => lang.name)).toEqual(names);
  });
});
