// The host half of the component notices, against the real package database of this machine and
// copyright files in a folder of the test's own. Run by ctest through node's own test runner.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { copyrightSummary, debianNotices, mergeNotices } from "./hostNotices.mjs";

const SCRIPT = fileURLToPath(new URL("./hostNotices.mjs", import.meta.url));
// A file every machine that builds the host has: the C library's own.
const LIBC = realpathSync(execFileSync("gcc", ["-print-file-name=libc.so.6"], { encoding: "utf8" }).trim());
const LIBC_PACKAGE = execFileSync("dpkg-query", ["-S", `*${LIBC.replace(/^\/usr/, "")}`], { encoding: "utf8" }).split(":")[0];

const DEP5 = `Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Source: https://example.org/zlib/

Files: *
Copyright: 1995 The Authors
License: Zlib
 This software is provided 'as-is'.

Files: contrib/*
Copyright: 1998 Others
License: BSD-3-clause
`;

let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "fv-host-notices-"));
});
after(() => rmSync(dir, { recursive: true, force: true }));

function docs(files) {
  const root = mkdtempSync(join(dir, "doc-"));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(root, name), { recursive: true });
    writeFileSync(join(root, name, "copyright"), text);
  }
  return root;
}

function runScript(docRoot, extra = [], files = [LIBC]) {
  const list = join(dir, "files.txt");
  const out = join(dir, "out.json");
  rmSync(out, { force: true });
  writeFileSync(list, `${files.join("\n")}\n`);
  const npm = join(dir, "npm.json");
  writeFileSync(npm, JSON.stringify({ generatedAt: "2026-01-02", packages: [{ name: "react", eco: "npm", textId: "aaaaaaaaaaaa" }], texts: { aaaaaaaaaaaa: "MIT" } }));
  const run = spawnSync(process.execPath, [SCRIPT, "--files", list, "--out", out, "--npm", npm, "--doc-root", docRoot, ...extra], { encoding: "utf8" });
  return { status: run.status, stderr: run.stderr, out: run.status === 0 ? JSON.parse(readFileSync(out, "utf8")) : null };
}

describe("host component notices", () => {
  it("lists the package owning a linked file after the interface's packages", () => {
    const { status, stderr, out } = runScript(docs({ [LIBC_PACKAGE]: DEP5 }));
    assert.equal(status, 0, stderr);
    assert.deepEqual(out.packages.map((p) => [p.name, p.eco]), [["react", "npm"], [LIBC_PACKAGE, "deb"]]);
    const host = out.packages[1];
    assert.equal(host.license, "Zlib");
    assert.equal(host.repo, "https://example.org/zlib/");
    assert.match(host.version, /\d/);
    assert.equal(out.texts[host.textId], DEP5.trim());
    assert.equal(out.generatedAt, "2026-01-02");
  });

  it("fails naming the package whose copyright file is missing", () => {
    const { status, stderr } = runScript(docs({}));
    assert.equal(status, 1);
    assert.equal(stderr.trim(), `component notices: ${LIBC_PACKAGE} has no copyright file`);
  });

  it("fails naming a linked file no package owns", () => {
    const stray = join(dir, "libstray.so");
    writeFileSync(stray, "");
    const { status, stderr } = runScript(docs({ [LIBC_PACKAGE]: DEP5 }), [], [LIBC, stray]);
    assert.equal(status, 1);
    assert.equal(stderr.trim(), `component notices: no package owns ${stray}`);
  });

  for (const [name, text, extra, fault] of [
    ["a free-form file with its licence given", "Copyright the authors.\nSee LGPL-2.1.", ["--license", "PKG=LGPL-2.1-or-later"], null],
    ["a free-form file without a licence given", "Copyright the authors.", [], "PKG names no license in its copyright file"],
    ["a machine-readable file with a licence given as well", DEP5, ["--license", "PKG=MIT"], "PKG names its own license but is given one"],
  ]) {
    it(`refuses or takes ${name}`, () => {
      const { status, stderr, out } = runScript(
        docs({ [LIBC_PACKAGE]: text }),
        extra.map((arg) => arg.replace("PKG", LIBC_PACKAGE)),
      );
      if (fault === null) {
        assert.equal(status, 0, stderr);
        assert.equal(out.packages[1].license, "LGPL-2.1-or-later");
      } else {
        assert.equal(stderr.trim(), `component notices: ${fault.replace("PKG", LIBC_PACKAGE)}`);
      }
    });
  }
});

describe("reading copyright files", () => {
  it("takes the licence of the paragraph for every file, or of all paragraphs without one", () => {
    assert.deepEqual(copyrightSummary(DEP5), { license: "Zlib", repo: "https://example.org/zlib/" });
    const noStar = DEP5.replace("Files: *", "Files: src/*");
    assert.equal(copyrightSummary(noStar).license, "Zlib AND BSD-3-clause");
    assert.deepEqual(copyrightSummary("Free text\nLicense: MIT\n"), { license: "", repo: "" });
  });

  it("stores a text shared by two packages once", () => {
    const root = docs({ a: DEP5, b: `${DEP5}\n\n` });
    const versions = new Map([["a", { version: "1", homepage: "" }], ["b", { version: "2", homepage: "https://b.example" }]]);
    const host = debianNotices(["b", "a", "a"], { docRoot: root, versions });
    assert.deepEqual(host.packages.map((p) => p.name), ["a", "b"]);
    assert.equal(host.packages[0].textId, host.packages[1].textId);
    assert.equal(Object.keys(host.texts).length, 1);
    const merged = mergeNotices(null, host, "2026-03-04");
    assert.equal(merged.generatedAt, "2026-03-04");
  });
});
