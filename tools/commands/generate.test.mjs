// The bodies are where the declaration says: each command's in the file its group heading names,
// and every handler file named by some heading, so a command's body is found from its group.

import { strict as assert } from "node:assert";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { constants, cppHeader, cppLimits, handlerFile, parse, records, tsClient } from "./generate.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const commandsDir = join(root, "host/commands");
const declared = parse(readFileSync(join(commandsDir, "commands.ipc"), "utf8"));
const handlerFiles = readdirSync(commandsDir).filter((name) => name.endsWith("_handlers.cpp"));
const definitions = new Map(
  handlerFiles.map((name) => {
    const text = readFileSync(join(commandsDir, name), "utf8");
    return [name, new Set([...text.matchAll(/^(?:Outcome|void) ([a-z][a-z0-9_]*)\(/gm)].map((m) => m[1]))];
  }),
);

test("each command's body is defined in the file its group names, and only there", () => {
  const misplaced = [];
  for (const command of declared) {
    const expected = handlerFile(command.group);
    const found = [...definitions].filter(([, names]) => names.has(command.name)).map(([file]) => file);
    if (found.length !== 1 || found[0] !== expected) {
      misplaced.push(`${command.name}: expected in ${expected}, found in ${found.join(", ") || "no handler file"}`);
    }
  }
  assert.deepEqual(misplaced, []);
});

test("every handler file is named by a group heading", () => {
  const named = new Set(declared.map((command) => handlerFile(command.group)));
  assert.deepEqual(handlerFiles.filter((file) => !named.has(file)), []);
});

test("a heading gives its file name; a command without a heading is refused", () => {
  const cases = [
    ["Page files and assets", "page_files_and_assets_handlers.cpp"],
    ["Search and link index", "search_and_link_index_handlers.cpp"],
    ["Window & application ", "window_application_handlers.cpp"],
  ];
  for (const [heading, file] of cases) assert.equal(handlerFile(heading), file);
  assert.throws(() => parse("app_version() => string pool\n"), /commands\.ipc:1: app_version comes before any "## " heading/);
});

test("a limit is one `const name = integer` line, read by both sides under their own spelling", () => {
  assert.deepEqual(constants("# x\nconst max_search_hits = 50\nconst b = 7\n"), [
    { name: "max_search_hits", value: 50 },
    { name: "b", value: 7 },
  ]);
  assert.match(cppLimits([{ name: "max_search_hits", value: 50 }]), /inline constexpr int kMaxSearchHits = 50;/);
  assert.match(tsClient([], [{ name: "max_search_hits", value: 50 }]), /export const MAX_SEARCH_HITS = 50;/);
  assert.throws(() => constants("const limit = fifty\n"), /commands\.ipc:1: expected "const name = integer"/);
  assert.throws(() => constants("const a = 1\nconst a = 2\n"), /commands\.ipc:2: a is declared twice/);
});

test("a record is declared once: the interface's type and the host's writer come from its line", () => {
  const text = "# about a\n#\n# One backup.\nrecord CloudBackup { name: string, size: number, lastModified: string }\n";
  const [backup] = records(text);
  assert.deepEqual(backup.doc, ["One backup."]);
  const ts = tsClient([], [], [backup]);
  assert.match(ts, /\/\*\*\n \* One backup\.\n \*\/\nexport interface CloudBackup \{\n  name: string;\n  size: number;\n  lastModified: string;\n\}/);
  // The wire key stays as declared; the C++ member is its snake-case spelling.
  assert.match(cppHeader([], [backup]), /out\.key\("lastModified"\);\n    out\.string\(value\.last_modified\);/);
  const refused = [
    ["record Bad { id: string", /commands\.ipc:1: expected "record Name \{ key: type, \.\.\. \}"/],
    ["record Bad { id: date }", /commands\.ipc:1: Bad: unknown member type date/],
    ["record A { id: string }\nrecord A { id: string }", /commands\.ipc:2: A is declared twice/],
  ];
  for (const [line, error] of refused) assert.throws(() => records(line), error);
});

test("a member may be null, left out, an array or another record, the record itself too", () => {
  const text = [
    "record Language { code: string, dictionary: string | null }",
    "record State { enabled: boolean, languages: Language[], note?: string }",
    "record Entry { name: string, is_dir: boolean, children: Entry[] }",
  ].join("\n");
  const declared = records(text);
  const ts = tsClient([], [], declared);
  assert.match(ts, /export interface Language \{\n  code: string;\n  dictionary: string \| null;\n\}/);
  assert.match(ts, /export interface State \{\n  enabled: boolean;\n  languages: Language\[\];\n  note\?: string;\n\}/);
  assert.match(ts, /export interface Entry \{\n  name: string;\n  is_dir: boolean;\n  children: Entry\[\];\n\}/);
  const cpp = cppHeader([], declared);
  // null is written in place of a missing value; a key marked "?" is left out with its value.
  assert.match(cpp, /out\.key\("dictionary"\);\n    if \(value\.dictionary\) \{\n        out\.string\(\*value\.dictionary\);\n    \} else \{\n        out\.null\(\);\n    \}/);
  assert.match(cpp, /if \(value\.note\) \{\n        out\.key\("note"\);\n        out\.string\(\*value\.note\);\n    \}/);
  assert.match(cpp, /for \(const auto& item : value\.languages\) write_language\(out, item\);/);
  // Every writer is declared before any is defined, so a record may hold one declared after it.
  assert.ok(cpp.indexOf("void write_entry(json::Writer& out, const T& value);") < cpp.indexOf("void write_language(json::Writer& out, const T& value) {"));
  assert.match(cpp, /for \(const auto& item : value\.children\) write_entry\(out, item\);/);
  assert.match(cpp, /concept entry_members = requires\(const T& value\) \{\n    \{ value\.name \} -> std::convertible_to<std::string_view>;\n    \{ value\.is_dir \} -> std::convertible_to<bool>;\n    value\.children\.begin\(\);\n\};/);
  const refused = [
    ["record A { b: B }", /commands\.ipc:1: A: unknown member type B/],
    ["record A { b: string[][] }", /commands\.ipc:1: expected "key: type", "key: type\[\]" or "key: type \| null" in "b: string\[\]\[\]"/],
    ["record A { b?: string | null }", /commands\.ipc:1: A: b is either left out \("\?"\) or null, not both/],
    ["record A { b: string, b: number }", /commands\.ipc:1: A: key b is declared twice/],
    ["record A { b: null }", /commands\.ipc:1: A: unknown member type null/],
  ];
  for (const [line, error] of refused) assert.throws(() => records(line), error);
});
