// A Vitest reporter that ends the run with its skipped tests and their reasons (report.mjs), and
// fails a run in which every test skipped. The reason is the note given to `context.skip(note)`;
// for a test skipped with its group (describe.skipIf / runIf) it is the group's title, which says
// why where the group's author wrote it down (the group's title also starts the test's name).
import { reportSkips } from "./report.mjs";

function outermostSkippedGroup(test) {
  let found;
  for (let parent = test.parent; parent && parent.type === "suite"; parent = parent.parent) {
    if (parent.options?.mode === "skip" || parent.options?.mode === "todo") found = parent;
  }
  return found;
}

// A group whose set-up (beforeAll) failed leaves its tests unrun, which Vitest also shows as skipped.
function failedSetUp(test) {
  for (let parent = test.parent; parent; parent = parent.parent) {
    const errors = typeof parent.errors === "function" ? parent.errors() : [];
    if (errors.length > 0) return errors[0].message ?? String(errors[0]);
    if (parent.type !== "suite") break;
  }
  return undefined;
}

function reasonOf(test, result, nameFilter) {
  if (result.note) return result.note;
  const setUp = failedSetUp(test);
  if (setUp !== undefined) return `not run: the set-up of its group failed (${setUp})`;
  if (test.options?.mode === "todo") return "marked todo";
  const group = outermostSkippedGroup(test);
  if (group) return `skipped with its group "${group.name}"`;
  if (nameFilter) return `left out by the name filter ${nameFilter}`;
  return "marked skip, no reason given";
}

export default class SkipReporter {
  constructor(options = {}) {
    this.label = options.label ?? "vitest";
  }

  onInit(vitest) {
    this.nameFilter = vitest.config?.testNamePattern ? String(vitest.config.testNamePattern) : undefined;
  }

  onTestRunEnd(testModules, _errors, reason) {
    if (reason === "interrupted") return;
    let total = 0;
    const skipped = [];
    for (const module of testModules) {
      for (const test of module.children.allTests()) {
        total += 1;
        const result = test.result();
        if (result.state === "skipped") skipped.push({ name: test.fullName, reason: reasonOf(test, result, this.nameFilter) });
      }
    }
    if (!reportSkips(this.label, total, skipped)) process.exitCode = 1;
  }
}
