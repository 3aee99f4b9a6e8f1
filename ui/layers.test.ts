// @vitest-environment node
import { ESLint } from "eslint";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";

// The lint rules are what keep the layers apart, so they are checked against the
// imports they must refuse and the ones they must let through: declarations
// (no-restricted-imports) and import(), import types and import.meta.glob (our own rule).
const eslint = new ESLint({ cwd: fileURLToPath(new URL(".", import.meta.url)) });

// The first lint loads the parser and every plugin, seconds on a busy machine: done once
// here, with room to spare, so that no case carries it.
beforeAll(() => eslint.lintText("export {};\n", { filePath: "shell/x.ts" }).then(() => undefined), 60_000);

async function refused(file: string, source: string): Promise<boolean> {
  const [result] = await eslint.lintText(`${source}\nexport {};\n`, { filePath: file });
  return result!.messages.some((message) => message.ruleId === "no-restricted-imports" || message.ruleId === "layers/dynamic-imports");
}

describe("layer boundaries", () => {
  it.each([
    ["foundations/x.ts", 'import "../shell/App";', true],
    ["foundations/x.ts", 'import "../editor/document";', true],
    ["foundations/deep/x.ts", 'import "../../shell";', true],
    ["editor/x.ts", 'import "../shell/workspace";', true],
    ["editor/x.ts", 'import "../foundations/translate";', false],
    ["shell/x.ts", 'import "../editor/document";', false],
    ["shell/x.ts", 'import "../foundations/host";', false],
    ["foundations/x.ts", 'import "./translations/editorTexts";', false],
    ["shell/x.ts", 'import { invoke } from "../foundations/host";', true],
    ["editor/x.ts", 'import { invoke, channelToken } from "../../foundations/host";', true],
    ["foundations/x.ts", 'import { invoke } from "./host";', true],
    ["x.ts", 'import { invoke } from "./foundations/host";', true],
    ["shell/x.ts", 'import { channelToken } from "../foundations/host";', false],
    ["shell/x.ts", 'import { commands } from "../foundations/commands.generated";', false],
    ["foundations/commands.generated.ts", 'import { invoke } from "./host";', false],
    ["foundations/commands.generated.ts", 'import "../shell/App";', true],
    // Test files keep to the layers as well.
    ["editor/x.test.ts", 'import "../shell/App";', true],
    // Every way of reaching a module is held to the same layers.
    ["foundations/x.ts", 'void import("../shell/App");', true],
    ["editor/x.ts", 'void import("../../shell/workspace");', true],
    ["editor/x.ts", "void import(`../shell/${'App'}`);", true],
    ["editor/x.ts", 'const name = "../shell/App"; void import(name);', true],
    ["foundations/x.ts", 'import type { Target } from "../shell/App";', true],
    ["foundations/x.ts", 'export type { Block } from "../editor/document";', true],
    ["foundations/x.ts", 'export type Doc = typeof import("../editor/document");', true],
    ["foundations/x.ts", 'void import.meta.glob("../shell/*.tsx");', true],
    ["editor/x.ts", 'void import.meta.glob(["./visuals/*.ts", "../shell/*.ts"]);', true],
    ["editor/x.test.ts", 'void import("../shell/App");', true],
    ["editor/x.ts", 'void import("./shikiHighlighter");', false],
    ["editor/x.ts", 'void import("mermaid");', false],
    ["shell/x.ts", 'void import("../editor/document");', false],
    ["shell/x.ts", 'export type Doc = typeof import("../editor/document");', false],
    ["editor/x.ts", 'void import.meta.glob("./visuals/*.ts");', false],
  ])("%s: %s refused = %s", async (file, source, expected) => {
    expect(await refused(file, source)).toBe(expected);
  });
});

describe("test helpers stay out of the product", () => {
  it.each([
    ["main.tsx", 'import "./editor/testing/EditorTestPage";', true],
    ["shell/App.tsx", 'import "./testing/workspaceHost";', true],
    ["shell/deep/x.ts", 'import { x } from "../../foundations/testing/loopbackHost";', true],
    ["editor/x.tsx", 'import "./testing/EditorTestPage";', true],
    ["editor/import/x.ts", 'import "./testing/docxWriter";', true],
    ["foundations/x.ts", 'import "./testing/loopbackHost";', true],
    ["editor/x.ts", 'export * from "./import/testing/pdfWriter";', true],
    ["shell/App.tsx", 'void import("./testing/workspaceHost");', true],
    ["editor/x.ts", 'export type Host = typeof import("../foundations/testing/loopbackHost");', true],
    // Refusing test helpers keeps the layer rule in force beside it.
    ["foundations/x.ts", 'import "../shell/App";', true],
    ["editor/x.ts", 'import "../shell/App";', true],
    // Tests and the helpers themselves may use them; a name that merely contains the word is no folder.
    ["shell/App.test.tsx", 'import "./testing/workspaceHost";', false],
    ["editor/import/docxToBlocks.test.ts", 'import "./testing/docxWriter";', false],
    ["shell/testing/workspaceHost.ts", 'import "../../foundations/testing/loopbackHost";', false],
    ["bench/documentImport.bench.ts", 'import "../editor/import/testing/docxWriter";', false],
    ["editor/x.ts", 'import "./testingNotes";', false],
  ])("%s: %s refused = %s", async (file, source, expected) => {
    expect(await refused(file, source)).toBe(expected);
  });
});
