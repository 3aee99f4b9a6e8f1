// @vitest-environment node
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";

// The check runs as the build runs it, as a program over a real folder of built files.
const script = fileURLToPath(new URL("./checkDist.mjs", import.meta.url));
const made: string[] = [];
afterEach(() => {
  for (const dir of made.splice(0)) rmSync(dir, { recursive: true, force: true });
});

function dist(files: Record<string, string | Uint8Array>): string {
  const dir = mkdtempSync(join(tmpdir(), "fv-dist-"));
  made.push(dir);
  for (const [name, body] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), body);
  }
  return dir;
}

function check(dir: string) {
  const run = spawnSync(process.execPath, [script, dir], { encoding: "utf8" });
  return { status: run.status, errors: run.stderr.trim().split("\n").filter(Boolean) };
}

const PAGE = '<!doctype html><script type="module" src="./assets/index.js"></script>';
const PRODUCT = 'if (window.__FV_CHANNEL__ === "ipc") send("ipc://localhost/" + name);';

describe("the built interface check", () => {
  it.each([
    ["product code alone, with the window's own channel flag", { "index.html": PAGE, "assets/index.js": PRODUCT }, []],
    [
      "a recorded-saves hook in the entry chunk",
      { "index.html": PAGE, "assets/index.js": PRODUCT + "(window.__fvEditorSaves ??= []).push(x);" },
      ["assets/index.js holds __fv"],
    ],
    [
      "a test page's route and hook in a lazy chunk",
      {
        "index.html": PAGE,
        "assets/index.js": PRODUCT,
        "assets/deep/Page-x1.js": 'location.hash.startsWith("#/editor-test");window.__fvSetTestPages=s;',
      },
      ["assets/deep/Page-x1.js holds __fv, editor-test"],
    ],
    ["a marker in the page itself", { "index.html": PAGE + '<div class="fv-editor-test"></div>' }, ["index.html holds editor-test"]],
    // Fonts and pictures are bytes, where any four letters turn up by chance.
    ["the letters inside a font file", { "index.html": PAGE, "assets/inter.woff2": new TextEncoder().encode("wOF2..__fv..") }, []],
  ])("%s", (_, files, expected) => {
    const { status, errors } = check(dist(files));
    expect(errors).toEqual(expected.map((line) => `test scaffolding in the built interface: ${line}`));
    expect(status).toBe(expected.length ? 1 : 0);
  });

  it("fails with one line when there is no built interface", () => {
    const { status, errors } = check(join(dist({}), "dist"));
    expect(status).toBe(1);
    expect(errors).toHaveLength(1);
    expect(errors[0]).toMatch(/^cannot check the built interface in .*dist: ENOENT/);
  });
});
