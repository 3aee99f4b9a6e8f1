// @vitest-environment node
// The interface's real build against the notices it writes: every package that ends up in the
// output is listed, traced here on a path of its own (the nearest package.json of each bundled
// file), and the list is a file of its own, not part of the code the page loads first.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build, type Plugin, type Rollup } from "vite";
import { beforeAll, describe, expect, it } from "vitest";
import { textIdOf } from "./collectNotices.mjs";
import { NOTICES_FILE } from "./noticesPlugin.mjs";

const UI = fileURLToPath(new URL("../..", import.meta.url));

interface Notices {
  generatedAt: string;
  packages: { name: string; version: string; eco: string; textId: string | null }[];
  texts: Record<string, string>;
}

/** name@version of the package a file belongs to: the nearest package.json naming one. */
function owningPackage(file: string): string | null {
  if (!file.includes("/node_modules/")) return null;
  for (let dir = dirname(file); dir.includes("/node_modules/"); dir = dirname(dir)) {
    const manifest = join(dir, "package.json");
    if (!existsSync(manifest)) continue;
    const { name, version } = JSON.parse(readFileSync(manifest, "utf8")) as { name?: string; version?: string };
    if (name) return `${name}@${version}`;
  }
  return null;
}

function recorder(found: Set<string>): Plugin {
  return {
    name: "record-bundled-packages",
    enforce: "post",
    generateBundle(_options, bundle) {
      for (const output of Object.values(bundle)) {
        const files =
          output.type === "chunk"
            ? Object.entries(output.modules)
                .filter(([id, module]) => module.renderedLength > 0 || id.endsWith(".css"))
                .map(([id]) => id.replace(/^\0/, "").replace(/\?.*$/, ""))
            : (output.originalFileNames ?? []).map((name) => resolve(UI, name));
        for (const file of files) {
          const owner = owningPackage(file);
          if (owner) found.add(owner);
        }
      }
    },
  };
}

let output: Rollup.OutputBundle | Rollup.RollupOutput["output"];
let notices: Notices;
const bundled = new Set<string>();

beforeAll(async () => {
  const result = (await build({
    root: UI,
    logLevel: "silent",
    plugins: [recorder(bundled)],
    build: { write: false },
  })) as Rollup.RollupOutput;
  output = result.output;
  const asset = result.output.find((file) => file.fileName === NOTICES_FILE);
  if (asset?.type !== "asset") throw new Error("the build wrote no component notices");
  notices = JSON.parse(String(asset.source)) as Notices;
}, 600_000);

describe("the notices of the interface's build", () => {
  it("list every package the bundle contains, and nothing else", () => {
    const listed = notices.packages.filter((p) => p.eco === "npm").map((p) => `${p.name}@${p.version}`);
    expect(bundled.size).toBeGreaterThan(0);
    expect([...listed].sort()).toEqual([...bundled].sort());
  });

  it("hold each licence text once, under the hash of its text", () => {
    for (const p of notices.packages) {
      if (p.textId !== null) expect(notices.texts[p.textId], p.name).toBeDefined();
    }
    for (const [id, text] of Object.entries(notices.texts)) expect(textIdOf(text)).toBe(id);
    expect(notices.generatedAt).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it("stay out of the code the page loads first", () => {
    const entry = (output as Rollup.RollupOutput["output"]).find((file) => file.type === "chunk" && file.isEntry);
    expect(entry?.type).toBe("chunk");
    const code = entry?.type === "chunk" ? entry.code : "";
    const someText = Object.values(notices.texts).find((text) => text.length > 200)!;
    expect(code).not.toContain(someText.slice(0, 200));
    expect(code).not.toContain('"textId"');
  });
});
