// The skip reports of the suites, against a real ctest run of a small GoogleTest program and a real
// Vitest run of a few specs. Run by ctest through node's own test runner.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { ctestSkips } from "./ctest.mjs";
import { reportSkips } from "./report.mjs";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const CTEST_REPORT = join(HERE, "ctest.mjs");
const REPORTER = join(HERE, "vitestReporter.mjs");
const VITEST = join(HERE, "../../ui/node_modules/vitest/vitest.mjs");

let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "fv-skips-"));
});
after(() => rmSync(dir, { recursive: true, force: true }));

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: "utf8", ...options });
  return { status: result.status, output: `${result.stdout}${result.stderr}` };
}

describe("the report", () => {
  it("lists each skip on one line, counts them, and fails only when nothing ran or everything skipped", () => {
    const cases = [
      [3, [], true, ["suite: 0 of 3 tests skipped"]],
      [3, [{ name: "A.b", reason: "needs root\nfor the mount" }], true,
        ["skipped: A.b: needs root for the mount", "suite: 1 of 3 tests skipped"]],
      [1, [{ name: "A.b", reason: "" }], false,
        ["skipped: A.b: no reason given", "suite: 1 of 1 tests skipped", "suite: every test skipped, which is no pass"]],
      [0, [], false, ["suite: 0 of 0 tests skipped", "suite: no test ran, which is no pass"]],
    ];
    for (const [total, skipped, passes, lines] of cases) {
      const printed = [];
      assert.equal(reportSkips("suite", total, skipped, (line) => printed.push(line)), passes);
      assert.deepEqual(printed, lines);
    }
  });
});

describe("ctest runs", () => {
  let build;
  before(() => {
    const source = join(dir, "ctest-sample");
    build = join(dir, "ctest-sample-build");
    mkdirSync(source);
    writeFileSync(join(source, "sample_test.cpp"), `#include <gtest/gtest.h>
#include <cstdlib>
TEST(Grouped, passes) {}
TEST(Grouped, skips_with_a_reason) { GTEST_SKIP() << "needs a private keyring"; }
TEST(Grouped, skips_without_one) { GTEST_SKIP(); }
TEST(AllSkipped, first) { GTEST_SKIP() << "needs <root> & a \\"disk\\""; }
TEST(AllSkipped, second) { GTEST_SKIP() << "two lines\\nof reason"; }
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  const auto& run = *::testing::UnitTest::GetInstance();
  return status == 0 && run.successful_test_count() == 0 ? 77 : status;
}
`);
    writeFileSync(join(source, "CMakeLists.txt"), `cmake_minimum_required(VERSION 3.25)
project(sample CXX)
enable_testing()
find_package(GTest REQUIRED)
add_executable(sample_test sample_test.cpp)
target_link_libraries(sample_test PRIVATE GTest::gtest)
add_test(NAME grouped COMMAND sample_test --gtest_filter=Grouped.*)
add_test(NAME all_skipped COMMAND sample_test --gtest_filter=AllSkipped.*)
add_test(NAME plain COMMAND ${"${CMAKE_COMMAND}"} -E echo fine)
add_test(NAME not_gtest_skipped COMMAND sh -c "echo the lab is not installed; exit 77")
set_tests_properties(all_skipped not_gtest_skipped PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME switched_off COMMAND ${"${CMAKE_COMMAND}"} -E echo never)
set_tests_properties(switched_off PROPERTIES DISABLED ON)
`);
    const configured = run("cmake", ["-S", source, "-B", build]);
    assert.equal(configured.status, 0, configured.output);
    const built = run("cmake", ["--build", build]);
    assert.equal(built.status, 0, built.output);
  });

  function ctest(...args) {
    const junit = join(build, `run-${Math.random().toString(36).slice(2)}.xml`);
    run("ctest", ["--test-dir", build, "--test-output-size-passed", "100000000", "--output-junit", junit, ...args]);
    return junit;
  }

  it("names every skipped GoogleTest case with its reason, also inside a group that passed", () => {
    const { total, skipped } = ctestSkips(readFileSync(ctest(), "utf8"));
    assert.equal(total, 8);
    assert.deepEqual(skipped, [
      { name: "Grouped.skips_with_a_reason", reason: "needs a private keyring" },
      { name: "Grouped.skips_without_one", reason: "" },
      { name: "AllSkipped.first", reason: 'needs <root> & a "disk"' },
      { name: "AllSkipped.second", reason: "two lines of reason" },
      { name: "not_gtest_skipped", reason: "the lab is not installed" },
      { name: "switched_off", reason: "disabled" },
    ]);
  });

  it("fails a run in which every test skipped, and passes one in which some ran", () => {
    const allSkipped = run("node", [CTEST_REPORT, "cloud tests", ctest("-R", "all_skipped")]);
    assert.equal(allSkipped.status, 1);
    assert.match(allSkipped.output, /^skipped: AllSkipped\.first: needs <root> & a "disk"$/m);
    assert.match(allSkipped.output, /^cloud tests: 2 of 2 tests skipped\ncloud tests: every test skipped, which is no pass$/m);

    const some = run("node", [CTEST_REPORT, "host tests", ctest("-R", "grouped|plain")]);
    assert.equal(some.status, 0, some.output);
    assert.match(some.output, /^host tests: 2 of 4 tests skipped$/m);
  });

  it("fails when there are no results to read", () => {
    const missing = run("node", [CTEST_REPORT, "host tests", join(build, "no-such.xml")]);
    assert.equal(missing.status, 1);
    assert.match(missing.output, /^host tests: no test results to read/m);
  });
});

describe("vitest runs", () => {
  function vitest(name, specs) {
    assert.ok(existsSync(VITEST), "the interface's npm modules are missing (npm ci in ui)");
    const root = join(dir, name);
    mkdirSync(root);
    writeFileSync(join(root, "vitest.config.mjs"),
      `export default { test: { include: ["*.test.mjs"], reporters: [[${JSON.stringify(REPORTER)}, { label: "sample" }]] } };\n`);
    writeFileSync(join(root, "sample.test.mjs"), `import { describe, it } from "vitest";\n${specs}`);
    return run("node", [VITEST, "run", "--root", root]);
  }

  it("gives the note, the skipped group's title or the plain mark as the reason", () => {
    const { status, output } = vitest("some-skip", `
it("runs", () => {});
it("needs a display", (context) => { context.skip("no display here"); });
describe.skipIf(true)("the server (not built: skipped)", () => { describe("inside", () => { it("answers", () => {}); }); });
it.skip("marked", () => {});
it.todo("later");
`);
    assert.equal(status, 0, output);
    const lines = output.split("\n").filter((line) => line.startsWith("skipped: ") || line.startsWith("sample: "));
    assert.deepEqual(lines, [
      "skipped: needs a display: no display here",
      'skipped: the server (not built: skipped) > inside > answers: skipped with its group "the server (not built: skipped)"',
      "skipped: marked: marked skip, no reason given",
      "skipped: later: marked todo",
      "sample: 4 of 5 tests skipped",
    ]);
  });

  it("tells a test its group's failed set-up left unrun from one skipped on purpose", () => {
    const { status, output } = vitest("set-up-fails", `import { beforeAll } from "vitest";
it("runs", () => {});
describe("the server", () => {
  beforeAll(() => { throw new Error("timed out waiting for the server"); });
  it("answers", () => {});
});
`);
    assert.equal(status, 1);
    assert.match(output, /^skipped: the server > answers: not run: the set-up of its group failed \(timed out waiting for the server\)$/m);
    assert.match(output, /^sample: 1 of 2 tests skipped$/m);
  });

  it("fails a run in which every test skipped", () => {
    const { status, output } = vitest("all-skip", `it.skip("one", () => {});\nit("two", (context) => context.skip("no lab"));\n`);
    assert.equal(status, 1);
    assert.match(output, /^sample: 2 of 2 tests skipped\nsample: every test skipped, which is no pass$/m);
  });
});
