// @vitest-environment node
import { ESLint } from "eslint";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// The lint rule is what keeps the layers apart, so it is checked against the
// imports it must refuse and the ones it must let through.
const eslint = new ESLint({ cwd: fileURLToPath(new URL(".", import.meta.url)) });

async function refused(file: string, source: string): Promise<boolean> {
  const [result] = await eslint.lintText(`${source}\nexport {};\n`, { filePath: file });
  return result!.messages.some((message) => message.ruleId === "no-restricted-imports");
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
  ])("%s: %s refused = %s", async (file, source, expected) => {
    expect(await refused(file, source)).toBe(expected);
  });
});
