// Reads the JUnit file of a ctest run and reports its skipped tests (report.mjs). A ctest test that
// runs GoogleTest counts as the cases it ran, so a group whose cases partly skipped still names
// each one, with the text given to GTEST_SKIP.
//
//   node tools/skips/ctest.mjs LABEL JUNIT_FILE     exits 1 when every test skipped or none ran
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { oneLine, reportSkips } from "./report.mjs";

const ENTITIES = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };
function unescape(text) {
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name) => {
    if (name[0] === "#") return String.fromCodePoint(name[1] === "x" ? parseInt(name.slice(2), 16) : Number(name.slice(1)));
    return ENTITIES[name] ?? whole;
  });
}

function attribute(tag, name) {
  const found = tag.match(new RegExp(`\\s${name}="([^"]*)"`));
  return found ? unescape(found[1]) : undefined;
}

const CASE_LINE = /^\[ {2}(?: {5}OK|FAILED |SKIPPED) \] (\S+) \(\d+ ms\)$/gm;

// The text GoogleTest printed for a skip: the lines after "<file>:<line>: Skipped" that come
// before the case's "[  SKIPPED ]" line.
function gtestReason(output, name) {
  const end = output.indexOf(`[  SKIPPED ] ${name} (`);
  const lines = output.slice(0, end).split("\n");
  let start = -1;
  for (let i = lines.length - 1; i >= 0; i--) {
    if (lines[i].startsWith(`[ RUN      ] ${name}`) && start < 0) break;
    if (/: Skipped$/.test(lines[i])) {
      start = i;
      break;
    }
  }
  if (start < 0) return "";
  return oneLine(lines.slice(start + 1).filter((line) => !line.startsWith("[")).join("\n"));
}

function lastLine(output) {
  const lines = output.split("\n").map((line) => line.trim()).filter(Boolean);
  return lines.at(-1) ?? "";
}

export function ctestSkips(xml) {
  let total = 0;
  const skipped = [];
  for (const [, open, body] of xml.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const name = attribute(open, "name") ?? "?";
    const status = attribute(open, "status");
    const output = unescape((body ?? "").match(/<system-out>([\s\S]*?)<\/system-out>/)?.[1] ?? "");
    const cases = new Map();
    for (const [line, test] of output.matchAll(CASE_LINE)) cases.set(test, line.startsWith("[  SKIPPED ]"));
    if (cases.size > 0) {
      for (const [test, wasSkipped] of cases) {
        total += 1;
        if (wasSkipped) skipped.push({ name: test, reason: gtestReason(output, test) });
      }
      continue;
    }
    total += 1;
    if (status === "notrun" || status === "disabled") {
      const message = attribute((body ?? "").match(/<skipped\b[^>]*>/)?.[0] ?? "", "message") ?? "";
      const reason = status === "disabled" ? "disabled" : lastLine(output) || message;
      skipped.push({ name, reason });
    }
  }
  return { total, skipped };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const [label, file] = process.argv.slice(2);
  if (!label || !file) {
    console.error("usage: ctest.mjs LABEL JUNIT_FILE");
    process.exit(2);
  }
  let xml;
  try {
    xml = readFileSync(file, "utf8");
  } catch (error) {
    console.log(`${label}: no test results to read (${error.message})`);
    process.exit(1);
  }
  const { total, skipped } = ctestSkips(xml);
  process.exit(reportSkips(label, total, skipped) ? 0 : 1);
}
