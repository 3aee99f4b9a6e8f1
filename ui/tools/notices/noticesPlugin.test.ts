// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { build, type Rollup } from "vite";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { collectNotices, normaliseText, packageRootOf, textIdOf } from "./collectNotices.mjs";
import { componentNotices, NOTICES_FILE } from "./noticesPlugin.mjs";

const MIT = "MIT License\r\n\r\nCopyright (c) the authors   \r\n";
const APACHE = "Apache License\nVersion 2.0, January 2004\n";

interface Notices {
  generatedAt: string;
  packages: { name: string; version: string; license: string; eco: string; repo: string; textId: string | null }[];
  texts: Record<string, string>;
}

let project: string;
beforeEach(() => {
  project = mkdtempSync(join(tmpdir(), "fv-notices-"));
});
afterEach(() => rmSync(project, { recursive: true, force: true }));

function write(files: Record<string, string>) {
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(project, path)), { recursive: true });
    writeFileSync(join(project, path), text);
  }
}

function pkg(name: string, fields: Record<string, unknown> = {}) {
  return JSON.stringify({ name, version: "1.0.0", main: "index.js", ...fields });
}

async function buildNotices(options: Parameters<typeof componentNotices>[0] = {}): Promise<Notices> {
  const result = (await build({
    root: project,
    configFile: false,
    logLevel: "silent",
    plugins: [componentNotices(options)],
    build: { write: false, rolldownOptions: { input: join(project, "main.js") } },
  })) as Rollup.RollupOutput;
  const asset = result.output.find((file) => file.fileName === NOTICES_FILE);
  if (!asset || asset.type !== "asset") throw new Error("no notices emitted");
  return JSON.parse(String(asset.source)) as Notices;
}

// A small app: one package imported directly, one only through a lazily loaded chunk, a style sheet
// with a font, a font the app's own style sheet takes from a package, a package whose import is
// shaken out, and a nested second version of a package.
const APP = {
  "main.js": [
    'import { alpha } from "alpha";',
    'import { unused } from "shaken";',
    'import "@fonts/face/face.css";',
    'import "./style.css";',
    "console.log(alpha());",
    'document.onclick = () => import("lazy").then((m) => console.log(m.lazy()));',
  ].join("\n"),
  "style.css": '@font-face { font-family: Icons; src: url("./node_modules/icons/icons.woff2") format("woff2"); }',
  "node_modules/icons/package.json": pkg("icons", { license: "OFL-1.1" }),
  "node_modules/icons/icons.woff2": "y".repeat(8000),
  "node_modules/icons/LICENSE.txt": "SIL Open Font License\n",
  "node_modules/alpha/package.json": pkg("alpha", { license: "MIT", repository: { url: "git+https://example.org/alpha.git" } }),
  "node_modules/alpha/index.js": 'import { inner } from "lazy"; export const alpha = () => "alpha" + inner();',
  "node_modules/alpha/LICENSE": MIT,
  "node_modules/alpha/node_modules/lazy/package.json": pkg("lazy", { version: "0.9.0", license: "ISC" }),
  "node_modules/alpha/node_modules/lazy/index.js": 'export const inner = () => "inner";',
  "node_modules/alpha/node_modules/lazy/license.txt": "ISC License\n",
  "node_modules/lazy/package.json": pkg("lazy", { license: "Apache-2.0", repository: "owner/lazy" }),
  "node_modules/lazy/index.js": 'export const lazy = () => "lazy";',
  "node_modules/lazy/LICENCE": APACHE,
  "node_modules/lazy/NOTICE": "Lazy\nCopyright the lazy authors\n",
  "node_modules/shaken/package.json": pkg("shaken", { license: "MIT", sideEffects: false }),
  "node_modules/shaken/index.js": 'export const unused = () => "never shipped";',
  "node_modules/shaken/LICENSE": MIT,
  "node_modules/@fonts/face/package.json": pkg("@fonts/face", { license: "OFL-1.1" }),
  "node_modules/@fonts/face/face.css": '@font-face { font-family: Face; src: url("./files/face.woff2") format("woff2"); }',
  "node_modules/@fonts/face/files/face.woff2": "x".repeat(8000),
  "node_modules/@fonts/face/LICENSE": "SIL Open Font License\n",
};

describe("component notices of a real build", () => {
  it("lists every package with code, styles or files in the output, and only those", async () => {
    write(APP);
    const notices = await buildNotices();
    expect(notices.packages.map((p) => `${p.name}@${p.version}`)).toEqual([
      "@fonts/face@1.0.0",
      "alpha@1.0.0",
      "icons@1.0.0",
      "lazy@0.9.0",
      "lazy@1.0.0",
    ]);
    expect(notices.generatedAt).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it("keeps licence, repository and ecosystem, and stores each text once under its id", async () => {
    write({
      ...APP,
      "main.js": `${APP["main.js"]}\nconsole.log(unused());`,
      "node_modules/shaken/LICENSE": "MIT License\n\nCopyright (c) the authors\n",
    });
    const notices = await buildNotices();
    const byName = Object.fromEntries(notices.packages.map((p) => [`${p.name}@${p.version}`, p]));
    expect(byName["alpha@1.0.0"]).toMatchObject({ license: "MIT", eco: "npm", repo: "git+https://example.org/alpha.git" });
    expect(byName["lazy@1.0.0"]).toMatchObject({ license: "Apache-2.0", repo: "https://github.com/owner/lazy" });
    // The same MIT text in two packages (one with Windows line ends) is one entry.
    expect(byName["shaken@1.0.0"]!.textId).toBe(byName["alpha@1.0.0"]!.textId);
    expect(notices.texts[byName["alpha@1.0.0"]!.textId!]).toBe("MIT License\n\nCopyright (c) the authors");
    // A NOTICE file follows the licence it belongs to.
    expect(notices.texts[byName["lazy@1.0.0"]!.textId!]).toBe(`${APACHE.trim()}\n\nLazy\nCopyright the lazy authors`);
    for (const p of notices.packages) expect(p.textId).toMatch(/^[0-9a-f]{12}$/);
  });

  it("fails the build naming each package whose licence text is missing", async () => {
    write({
      ...APP,
      "node_modules/lazy/LICENCE": "",
      "node_modules/lazy/NOTICE": "",
    });
    rmSync(join(project, "node_modules/@fonts/face/LICENSE"));
    await expect(buildNotices()).rejects.toThrow(/@fonts\/face@1\.0\.0 ships no license text.*lazy@1\.0\.0 ships no license text/);
  });
});

describe("collecting notices", () => {
  const root = (name: string) => join(project, "node_modules", name);

  it.each([
    ["a package without licence file that is listed as such", ["alpha", "bare"], { withoutLicenseFile: ["bare"] }, null],
    ["a package without licence file", ["alpha", "bare"], {}, "bare@1.0.0 ships no license text"],
    [
      "a listed package that does ship a file",
      ["alpha"],
      { withoutLicenseFile: ["alpha"] },
      "alpha@1.0.0 ships a license text but is listed as shipping none",
    ],
    ["a package stating no licence", ["silent"], {}, "silent@1.0.0 states no license"],
    [
      "a licence given for a package that states its own",
      ["alpha"],
      { licenseOf: { alpha: "MIT" } },
      "alpha@1.0.0 states its own license but is given one",
    ],
  ])("%s", (_case, names, options, fault) => {
    write({
      "node_modules/alpha/package.json": pkg("alpha", { license: "MIT" }),
      "node_modules/alpha/LICENSE.md": MIT,
      "node_modules/bare/package.json": pkg("bare", { license: "BSD-2-Clause" }),
      "node_modules/silent/package.json": pkg("silent"),
      "node_modules/silent/COPYING": MIT,
    });
    const run = () => collectNotices(names.map(root), { ...options, generatedAt: "2026-01-02" });
    if (fault === null) {
      const bare = run().packages.find((p) => p.name === "bare");
      expect(bare).toMatchObject({ textId: null, license: "BSD-2-Clause" });
    } else {
      expect(run).toThrow(fault);
    }
  });

  it("takes the licence expression of package.json in each of its forms", () => {
    write({
      "node_modules/a/package.json": pkg("a", { license: { type: "MIT" } }),
      "node_modules/b/package.json": pkg("b", { licenses: [{ type: "MIT" }, { type: "GPL-2.0" }] }),
      "node_modules/c/package.json": pkg("c"),
      "node_modules/a/LICENSE": "a",
      "node_modules/b/LICENSE": "b",
      "node_modules/c/LICENSE": "c",
    });
    const notices = collectNotices(["a", "b", "c"].map(root), { licenseOf: { c: "MIT" }, generatedAt: "" });
    expect(notices.packages.map((p) => p.license)).toEqual(["MIT", "(MIT OR GPL-2.0)", "MIT"]);
  });

  it("finds the package a bundled file belongs to", () => {
    expect(packageRootOf("/p/node_modules/a/dist/x.js")).toBe("/p/node_modules/a");
    expect(packageRootOf("\0/p/node_modules/@s/b/x.css?inline")).toBe("/p/node_modules/@s/b");
    expect(packageRootOf("/p/node_modules/a/node_modules/c/x.js")).toBe("/p/node_modules/a/node_modules/c");
    expect(packageRootOf("/p/src/main.ts")).toBeNull();
  });

  it("gives the same id to texts that differ only in line ends and trailing blanks", () => {
    expect(normaliseText("\uFEFFa  \r\nb\r\n\r\n")).toBe("a\nb");
    expect(textIdOf("a\r\nb \n")).toBe(textIdOf("a\nb"));
    expect(textIdOf("a\nb")).not.toBe(textIdOf("a b"));
  });
});
