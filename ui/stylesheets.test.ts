// @vitest-environment node
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Every stylesheet is global once bundled: a component that happens to reuse a class another
// component styles gets that component's look too (the About tab's component list once took the
// fixed position of the notices at the bottom of the window). A class's own rule, the one that
// styles it alone, is written in one stylesheet only.
const root = fileURLToPath(new URL(".", import.meta.url));

function stylesheets(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === "node_modules" || entry.name === "dist") return [];
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return stylesheets(path);
    return entry.name.endsWith(".css") ? [path] : [];
  });
}

/** The classes that a stylesheet styles on their own (a selector that is just `.fv-name`). */
function ownRules(css: string): string[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const selectors = [...text.matchAll(/([^{}]+)\{/g)].flatMap((match) => match[1]!.split(","));
  return selectors.map((selector) => /^\s*\.(fv-[\w-]+)\s*$/.exec(selector)?.[1]).filter((name): name is string => !!name);
}

describe("stylesheets", () => {
  it("reads a class's own rule, not the rules it takes part in", () => {
    expect(ownRules(".fv-a { x: 1 }\n.fv-b + .fv-b, .fv-c:hover {}\n/* .fv-d {} */\n.fv-e,\n.fv-f { }")).toEqual(["fv-a", "fv-e", "fv-f"]);
  });

  it("give each class its own rule in one stylesheet only", () => {
    const owners = new Map<string, Set<string>>();
    for (const file of stylesheets(root)) {
      for (const name of ownRules(readFileSync(file, "utf8"))) {
        const files = owners.get(name) ?? new Set<string>();
        files.add(relative(root, file));
        owners.set(name, files);
      }
    }
    const shared = [...owners].filter(([, files]) => files.size > 1).map(([name, files]) => `${name}: ${[...files].join(", ")}`);
    expect(shared).toEqual([]);
  });
});
