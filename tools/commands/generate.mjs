#!/usr/bin/env node
// Writes the host's command table, the interface's typed client and the limits both hold to from
// host/commands/commands.ipc, the one place the command channel is declared, and both sides of the
// calls the host makes into the page from host/app/page_calls.ipc. With --check it writes nothing
// and fails when a generated file differs from what the declarations give, so a stale file fails
// the build.

import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const source = join(root, "host/commands/commands.ipc");
const cppOut = join(root, "host/commands/commands.generated.h");
const tsOut = join(root, "ui/foundations/commands.generated.ts");
const pageCallSource = join(root, "host/app/page_calls.ipc");
const pageCallCppOut = join(root, "host/app/page_calls.generated.h");
const pageCallTsOut = join(root, "ui/foundations/pageCalls.generated.ts");
const limitsOut = join(root, "host/common/wire_limits.generated.h");

// How each declared argument type is read by the host and written by the interface. `reader` names
// the host's ArgReader when it differs from the value type the body receives.
const argTypes = {
  string: { cpp: "std::string", ts: "string" },
  path: { cpp: "std::string", reader: "LocationPath", ts: "string" },
  relpath: { cpp: "std::string", reader: "RelativePath", ts: "string" },
  bool: { cpp: "bool", ts: "boolean" },
  "string[]": { cpp: "std::vector<std::string>", ts: "string[]" },
  "list<string>": { cpp: "std::vector<std::string>", reader: "StringList", ts: "string[]" },
  number: { cpp: "std::uint64_t", ts: "number" },
  json: { cpp: "json::Value", ts: "unknown" },
  Manifest: { cpp: "workspace::Manifest", ts: "Manifest" },
  "ExportFile[]": { cpp: "std::vector<workspace::ExportFile>", ts: "ExportFile[]" },
  DialogOptions: { cpp: "DialogOptions", ts: "DialogOptions" },
};
const runsOn = {
  worker: "Execution::Worker",
  pool: "Execution::Pool",
  window: "Execution::Window",
  latest: "Execution::Latest",
};

// The writer of an array of a record is named by its plural: "search_hits", "history_entries".
const plural = (name) => (/[^aeiou]y$/.test(name) ? `${name.slice(0, -1)}ies` : `${name}s`);

// The file that holds the bodies of a group's commands: its heading, lower-cased, words joined by
// "_", then "_handlers.cpp" ("## Page files and assets" -> page_files_and_assets_handlers.cpp).
export function handlerFile(group) {
  return `${group.toLowerCase().replace(/[^a-z0-9]+/g, "_").replace(/^_|_$/g, "")}_handlers.cpp`;
}

const constantLine = /^const\s+([a-z][a-z0-9_]*)\s*=\s*(\d+)$/;

// The limits both sides of the channel hold to, each declared once as `const name = integer`.
export function constants(text, file = "commands.ipc") {
  const out = [];
  text.split("\n").forEach((raw, index) => {
    const line = raw.trim();
    if (!line.startsWith("const ")) return;
    const match = constantLine.exec(line);
    if (!match) throw new Error(`${file}:${index + 1}: expected "const name = integer"`);
    if (out.some((c) => c.name === match[1])) throw new Error(`${file}:${index + 1}: ${match[1]} is declared twice`);
    out.push({ name: match[1], value: Number(match[2]) });
  });
  return out;
}

// How a record member of each scalar type is written by the host and read by the interface, and
// what the host's member converts to. A member's type is one of these or a record declared here,
// then `[]` for an array of them, then ` | null` for a value that may be missing and is sent as
// null; a key ending in `?` is left out of the object while its value is missing.
const memberTypes = {
  string: { write: "string", ts: "string", cpp: "std::string_view" },
  number: { write: "number", ts: "number", cpp: "std::uint64_t" },
  boolean: { write: "boolean", ts: "boolean", cpp: "bool" },
};
const recordLine = /^record\s+([A-Z][A-Za-z0-9]*)\s*\{(.*)\}$/;
const memberLine = /^\s*([a-z][A-Za-z0-9_]*)(\?)?\s*:\s*([A-Za-z][A-Za-z0-9]*)(\[\])?(\s*\|\s*null)?\s*$/;

// The records declared here, `record Name { key: type, ... }` with the members in wire order; the
// comment paragraph just above one becomes its description. A member may name any record of the
// file, the record itself too (a tree).
export function records(text, file = "commands.ipc") {
  const out = [];
  let doc = [];
  text.split("\n").forEach((raw, index) => {
    const line = raw.trim();
    // A bare "#" ends a paragraph: only the one just above a record describes it.
    if (line === "#") {
      doc = [];
      return;
    }
    if (line.startsWith("#")) {
      doc.push(line.replace(/^#\s?/, ""));
      return;
    }
    const where = `${file}:${index + 1}`;
    if (line.startsWith("record ")) {
      const match = recordLine.exec(line);
      if (!match) throw new Error(`${where}: expected "record Name { key: type, ... }"`);
      const [, name, memberText] = match;
      if (out.some((r) => r.name === name)) throw new Error(`${where}: ${name} is declared twice`);
      const keys = new Set();
      const members = memberText.split(",").map((part) => {
        const member = memberLine.exec(part);
        if (!member) throw new Error(`${where}: expected "key: type", "key: type[]" or "key: type | null" in "${part.trim()}"`);
        const [, key, optional, type, array, nullable] = member;
        if (keys.has(key)) throw new Error(`${where}: ${name}: key ${key} is declared twice`);
        keys.add(key);
        if (optional && nullable) throw new Error(`${where}: ${name}: ${key} is either left out ("?") or null, not both`);
        return { key, type, array: Boolean(array), nullable: Boolean(nullable), optional: Boolean(optional), where };
      });
      out.push({ name, members, doc });
    }
    doc = [];
  });
  const names = new Set(out.map((r) => r.name));
  for (const r of out) {
    for (const m of r.members) {
      if (!(m.type in memberTypes) && !names.has(m.type)) throw new Error(`${m.where}: ${r.name}: unknown member type ${m.type}`);
    }
  }
  return out;
}

// "key: type, ..." of one declared call, each type one of `types`; keys are unique.
function parseArgs(argText, types, where, name) {
  const keys = new Set();
  return argText.trim() === ""
    ? []
    : argText.split(",").map((part) => {
        const arg = /^\s*([A-Za-z][A-Za-z0-9]*)\s*:\s*(\S+)\s*$/.exec(part);
        if (!arg) throw new Error(`${where}: expected "key: type" in "${part.trim()}"`);
        const [, key, type] = arg;
        if (!(type in types)) throw new Error(`${where}: ${name}: unknown argument type ${type}`);
        if (keys.has(key)) throw new Error(`${where}: ${name}: key ${key} is declared twice`);
        keys.add(key);
        return { key, type };
      });
}

export function parse(text, file = "commands.ipc") {
  const commands = [];
  let group = "";
  const seen = new Set();
  text.split("\n").forEach((raw, index) => {
    const line = raw.trim();
    const where = `${file}:${index + 1}`;
    if (line.startsWith("## ")) {
      group = line.slice(3).trim();
      return;
    }
    if (line === "" || line.startsWith("#") || line.startsWith("const ") || line.startsWith("record ")) return;
    const match = /^([a-z][a-z0-9_]*)\((.*)\)\s*=>\s*(.+?)\s+(\w+)$/.exec(line);
    if (!match) throw new Error(`${where}: expected "name(key: type, ...) => result runs-on"`);
    const [, name, argText, result, on] = match;
    if (seen.has(name)) throw new Error(`${where}: ${name} is declared twice`);
    if (!group) throw new Error(`${where}: ${name} comes before any "## " heading, which names the file of its body`);
    seen.add(name);
    if (!(on in runsOn)) throw new Error(`${where}: ${name} runs on "${on}"; expected worker, pool, window or latest`);
    const args = parseArgs(argText, argTypes, where, name);
    commands.push({ name, args, result: result.trim(), on, group });
  });
  return commands;
}

const camel = (name) => name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
const snake = (key) => key.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
const tsResult = (result) => (result === "bytes" ? "Uint8Array" : result);
const resultKind = (result) => (result === "bytes" ? "bytes" : result === "null" ? "null" : "json");

function groups(commands, each, heading = (group) => group) {
  const out = [];
  let group;
  for (const command of commands) {
    if (command.group !== group) {
      if (group !== undefined) out.push("");
      group = command.group;
      out.push(`// ${heading(group)}`);
    }
    out.push(...each(command));
  }
  return out;
}

const banner = "// Generated by tools/commands/generate.mjs from host/commands/commands.ipc: edit that file instead.";

const recordFn = (name) => snake(name).replace(/^_/, "");
const isRecord = (type) => !(type in memberTypes);

// The statements that write `expr`, a value of the member's element type.
function cppWriteElement(m, expr) {
  return isRecord(m.type) ? `write_${recordFn(m.type)}(out, ${expr});` : `out.${memberTypes[m.type].write}(${expr});`;
}

function cppWriteValue(m, expr) {
  if (!m.array) return [cppWriteElement(m, expr)];
  return ["out.begin_array();", `for (const auto& item : ${expr}) ${cppWriteElement(m, "item")}`, "out.end_array();"];
}

function cppWriteMember(m) {
  const member = `value.${snake(m.key)}`;
  const key = `out.key("${m.key}");`;
  const indent = (lines) => lines.map((line) => `    ${line}`);
  if (m.optional) return [`if (${member}) {`, ...indent([key, ...cppWriteValue(m, `*${member}`)]), "}"];
  if (m.nullable) return [key, `if (${member}) {`, ...indent(cppWriteValue(m, `*${member}`)), "} else {", "    out.null();", "}"];
  return [key, ...cppWriteValue(m, member)];
}

// What a C++ value needs to be written as the record: each member, under its snake-case name, of a
// type the writer takes. A record kept by its own writer or reader checks its struct with it.
function cppMemberCheck(m) {
  const member = `value.${snake(m.key)}`;
  const held = m.optional || m.nullable ? `*${member}` : member;
  if (m.array) return `${held}.begin();`;
  if (isRecord(m.type)) return `${held};`;
  return `{ ${held} } -> std::convertible_to<${memberTypes[m.type].cpp}>;`;
}

// A record's writer: a template over any value with the members, named in C++ as the keys are on
// the wire but in snake case (`lastModified` is `last_modified`).
function cppWriter(record) {
  const fn = recordFn(record.name);
  return [
    `template <typename T>`,
    `concept ${fn}_members = requires(const T& value) {`,
    ...record.members.map((m) => `    ${cppMemberCheck(m)}`),
    "};",
    "",
    `template <typename T>`,
    `void write_${fn}(json::Writer& out, const T& value) {`,
    "    out.begin_object();",
    ...record.members.flatMap(cppWriteMember).map((line) => `    ${line}`),
    "    out.end_object();",
    "}",
    "",
    `template <typename T>`,
    `std::string ${fn}_json(const T& value) {`,
    "    json::Writer out(json::Writer::Style::Compact);",
    `    write_${fn}(out, value);`,
    "    return out.take();",
    "}",
    "",
    `template <typename T>`,
    `std::string ${plural(fn)}_json(const std::vector<T>& values) {`,
    "    json::Writer out(json::Writer::Style::Compact);",
    "    out.begin_array();",
    `    for (const auto& value : values) write_${fn}(out, value);`,
    "    out.end_array();",
    "    return out.take();",
    "}",
  ];
}

export function cppHeader(commands, declaredRecords = []) {
  const declaration = (c) => {
    const params = c.args.map((a) => `${argTypes[a.type].cpp} ${snake(a.key)}`);
    if (c.on === "window") return [`void ${c.name}(${["Platform& platform", ...params, "Done done"].join(", ")});`];
    return [`Outcome ${c.name}(${params.join(", ")});`];
  };
  const row = (c) => {
    const types = c.args.map((a) => argTypes[a.type].reader ?? argTypes[a.type].cpp).join(", ");
    const keys = `{${c.args.map((a) => `"${a.key}"`).join(", ")}}`;
    if (c.on === "window") return [`make_window_command<${types}>("${c.name}", ${keys}, platform, h::${c.name}),`];
    return [`make_command<${types}>("${c.name}", ${keys}, ${runsOn[c.on]}, h::${c.name}),`];
  };
  return [
    banner,
    "// clang-format off",
    "#pragma once",
    "",
    "#include <concepts>",
    "#include <cstdint>",
    "#include <string>",
    "#include <string_view>",
    "#include <vector>",
    "",
    '#include "commands/arg_readers.h"',
    '#include "commands/command.h"',
    '#include "commands/platform.h"',
    '#include "common/json.h"',
    "",
    "// The writers of the records declared in commands.ipc, as the interface reads them.",
    "namespace fv::commands::records {",
    "",
    "// Declared first, so that a record may hold any other, itself too.",
    ...declaredRecords.map((r) => `template <typename T>\nvoid write_${recordFn(r.name)}(json::Writer& out, const T& value);`),
    "",
    ...declaredRecords.flatMap((r) => [`// ${r.name}`, ...cppWriter(r), ""]),
    "}  // namespace fv::commands::records",
    "",
    "// Each command's body, defined in the file its group names: a declared command without one fails to link.",
    "namespace fv::commands::handlers {",
    "",
    ...groups(commands, declaration, (group) => `${group}: ${handlerFile(group)}`),
    "",
    "}  // namespace fv::commands::handlers",
    "",
    "namespace fv::commands {",
    "",
    "// Every declared command, with the window commands wired to `platform`.",
    "inline std::vector<Command> declared_commands(Platform& platform) {",
    "    namespace h = handlers;",
    "    return {",
    ...groups(commands, row).map((line) => (line === "" ? "" : `        ${line}`)),
    "    };",
    "}",
    "",
    "}  // namespace fv::commands",
    "",
  ].join("\n");
}

const cppConstant = (name) => "k" + camel(name).replace(/^[a-z]/, (c) => c.toUpperCase());
const tsConstant = (name) => name.toUpperCase();

export function cppLimits(limits) {
  return [
    banner,
    "// clang-format off",
    "#pragma once",
    "",
    "// The limits the host and the interface both hold to; the interface reads the same values from",
    "// ui/foundations/commands.generated.ts.",
    "namespace fv::wire {",
    "",
    ...limits.map((c) => `inline constexpr int ${cppConstant(c.name)} = ${c.value};`),
    "",
    "}  // namespace fv::wire",
    "",
  ].join("\n");
}

export function tsClient(commands, limits = [], declaredRecords = []) {
  const declaredNames = new Set(declaredRecords.map((r) => r.name));
  const records = new Set();
  for (const c of commands) {
    for (const a of c.args) for (const id of argTypes[a.type].ts.match(/[A-Z]\w*/g) ?? []) records.add(id);
    for (const id of tsResult(c.result).replace(/Uint8Array/g, "").match(/\b[A-Z]\w*/g) ?? []) records.add(id);
  }
  const argsType = (c) =>
    c.args.length === 0 ? "Record<string, never>" : `{ ${c.args.map((a) => `${a.key}: ${argTypes[a.type].ts}`).join("; ")} }`;
  const lines = [
    banner,
    "// The typed client of the host's commands: one function per command, taking its arguments by",
    "// their wire keys and answering the command's result.",
    "",
    'import { invoke } from "./host";',
    `import type { ${[...records].filter((r) => !declaredNames.has(r)).sort().join(", ")} } from "./wireTypes";`,
    "",
    ...declaredRecords.flatMap((r) => [
      ...(r.doc.length > 0 ? ["/**", ...r.doc.map((line) => (line ? ` * ${line}` : " *")), " */"] : []),
      `export interface ${r.name} {`,
      ...r.members.map((m) => {
        const type = `${memberTypes[m.type]?.ts ?? m.type}${m.array ? "[]" : ""}${m.nullable ? " | null" : ""}`;
        return `  ${m.key}${m.optional ? "?" : ""}: ${type};`;
      }),
      "}",
      "",
    ]),
    "// The limits the host holds to as well (fv::wire in C++).",
    ...limits.map((c) => `export const ${tsConstant(c.name)} = ${c.value};`),
    "",
    "export interface CommandArgs {",
    ...commands.map((c) => `  ${c.name}: ${argsType(c)};`),
    "}",
    "",
    "export interface CommandResults {",
    ...commands.map((c) => `  ${c.name}: ${tsResult(c.result)};`),
    "}",
    "",
    "export type CommandName = keyof CommandArgs;",
    "",
    "export interface CommandShape {",
    "  /** The arguments in the order the host reads them, with their declared types. */",
    "  args: { key: string; type: string }[];",
    "  result: \"json\" | \"bytes\" | \"null\";",
    "  runsOn: \"worker\" | \"pool\" | \"window\" | \"latest\";",
    "}",
    "",
    "/** How each command is called, how it answers and where the host runs it. */",
    "export const commandShapes: Record<CommandName, CommandShape> = {",
    ...commands.map((c) => {
      const args = c.args.map((a) => `{ key: "${a.key}", type: "${a.type}" }`).join(", ");
      return `  ${c.name}: { args: [${args}], result: "${resultKind(c.result)}", runsOn: "${c.on}" },`;
    }),
    "};",
    "",
    "export const commands = {",
    ...groups(commands, (c) =>
      c.args.length === 0
        ? [`${camel(c.name)}: () => invoke<${tsResult(c.result)}>("${c.name}"),`]
        : [`${camel(c.name)}: (args: CommandArgs["${c.name}"]) => invoke<${tsResult(c.result)}>("${c.name}", args),`],
    ).map((line) => (line === "" ? "" : `  ${line}`)),
    "};",
    "",
  ];
  return lines.join("\n");
}

// ---- calls from the host into the page ----

const pageArgTypes = { count: { cpp: "guint32", variant: "g_variant_new_uint32", ts: "number" } };
const pageResults = { null: "void", count: "number", string: "string" };

export function parsePageCalls(text, file = "page_calls.ipc") {
  const calls = [];
  const timings = [];
  const seen = new Set();
  let group = "";
  text.split("\n").forEach((raw, index) => {
    const line = raw.trim();
    const where = `${file}:${index + 1}`;
    if (line.startsWith("## ")) {
      group = line.slice(3).trim();
      return;
    }
    if (line === "" || line.startsWith("#")) return;
    const timing = /^([a-z][a-z0-9_]*_ms)\s*=\s*(\d+)$/.exec(line);
    if (timing) {
      if (seen.has(timing[1])) throw new Error(`${where}: ${timing[1]} is declared twice`);
      seen.add(timing[1]);
      timings.push({ name: timing[1], ms: Number(timing[2]) });
      return;
    }
    const match = /^([a-z][A-Za-z0-9]*)\((.*)\)\s*=>\s*(\w+)$/.exec(line);
    if (!match) throw new Error(`${where}: expected "name(key: type, ...) => result" or "name_ms = value"`);
    const [, name, argText, result] = match;
    if (seen.has(name)) throw new Error(`${where}: ${name} is declared twice`);
    seen.add(name);
    if (!(result in pageResults)) throw new Error(`${where}: ${name}: unknown result ${result}; expected null, count or string`);
    const args = parseArgs(argText, pageArgTypes, where, name);
    calls.push({ name, args, result, group });
  });
  return { calls, timings };
}

/**
 * The body the host hands the web view for one call; the arguments arrive as locals of the same
 * names. A page without the function answers null, and so does a call whose answer is dropped.
 */
export function pageCallScript(call) {
  const invoke = `window.${call.name}(${call.args.length ? `{ ${call.args.map((a) => a.key).join(", ")} }` : ""})`;
  return [
    `if (typeof window.${call.name} !== 'function') return null;`,
    call.result === "null" ? `await ${invoke};\nreturn null;` : `return await ${invoke};`,
  ].join("\n");
}

const pageBanner = "// Generated by tools/commands/generate.mjs from host/app/page_calls.ipc: edit that file instead.";
const constantName = (name) => "k" + camel(name).replace(/^./, (c) => c.toUpperCase());

export function pageCallsHeader({ calls, timings }) {
  const call = (c) => {
    const params = c.args.map((a) => `${pageArgTypes[a.type].cpp} ${snake(a.key)}`).join(", ");
    const body = c.args.length === 0
      ? ["    return nullptr;"]
      : [
          "    GVariantBuilder args;",
          "    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);",
          ...c.args.map((a) => `    g_variant_builder_add(&args, "{sv}", "${a.key}", ${pageArgTypes[a.type].variant}(${snake(a.key)}));`),
          "    return g_variant_builder_end(&args);",
        ];
    return [
      `// ${c.name}(${c.args.map((a) => `${a.key}: ${a.type}`).join(", ")}) => ${c.result}`,
      `inline constexpr const char* ${constantName(snake(c.name))}Script = ${JSON.stringify(pageCallScript(c))};`,
      `inline GVariant* ${snake(c.name)}_args(${params}) {`,
      ...body,
      "}",
    ];
  };
  return [
    pageBanner,
    "// clang-format off",
    "#pragma once",
    "",
    "#include <glib.h>",
    "",
    "// Each call's script, for webkit_web_view_call_async_javascript_function with the arguments of",
    "// its *_args builder (a floating reference the call takes), and the timings both sides share.",
    "namespace fv::app::page_calls {",
    "",
    ...groups(calls, call),
    "",
    ...timings.map((t) => `inline constexpr guint ${constantName(t.name)} = ${t.ms};`),
    "",
    "}  // namespace fv::app::page_calls",
    "",
  ].join("\n");
}

export function pageCallsClient({ calls, timings }) {
  const signature = (c) => {
    const params = c.args.length ? `args: { ${c.args.map((a) => `${a.key}: ${pageArgTypes[a.type].ts}`).join("; ")} }` : "";
    const answer = pageResults[c.result];
    return `(${params}) => ${answer === "void" ? "unknown" : `${answer} | Promise<${answer}>`}`;
  };
  return [
    pageBanner,
    "// What the page installs on `window` for the host to call, the scripts the host evaluates, and",
    "// the timings both sides share.",
    "",
    "export interface PageCalls {",
    ...calls.map((c) => `  ${c.name}: ${signature(c)};`),
    "}",
    "",
    "export type PageCallName = keyof PageCalls;",
    "",
    "declare global {",
    "  // The functions the page installs; the host calls them by these names.",
    "  // eslint-disable-next-line @typescript-eslint/no-empty-object-type",
    "  interface Window extends Partial<PageCalls> {}",
    "}",
    "",
    "export interface PageCallShape {",
    "  /** The argument names, as the script reads them. */",
    "  args: { key: string; type: string }[];",
    '  result: "null" | "count" | "string";',
    "  /** The body the host evaluates, word for word. */",
    "  script: string;",
    "}",
    "",
    "export const pageCallShapes: Record<PageCallName, PageCallShape> = {",
    ...calls.map((c) => {
      const args = c.args.map((a) => `{ key: "${a.key}", type: "${a.type}" }`).join(", ");
      return `  ${c.name}: { args: [${args}], result: "${c.result}", script: ${JSON.stringify(pageCallScript(c))} },`;
    }),
    "};",
    "",
    "export const pageCallTimings = {",
    ...timings.map((t) => `  ${camel(t.name)}: ${t.ms},`),
    "} as const;",
    "",
  ].join("\n");
}

function main() {
  const check = process.argv.includes("--check");
  const text = readFileSync(source, "utf8");
  const commands = parse(text, relative(root, source));
  const limits = constants(text, relative(root, source));
  const declaredRecords = records(text, relative(root, source));
  const outputs = [
    [cppOut, cppHeader(commands, declaredRecords)],
    [tsOut, tsClient(commands, limits, declaredRecords)],
    [limitsOut, cppLimits(limits)],
  ];
  const pageCalls = parsePageCalls(readFileSync(pageCallSource, "utf8"), relative(root, pageCallSource));
  outputs.push([pageCallCppOut, pageCallsHeader(pageCalls)], [pageCallTsOut, pageCallsClient(pageCalls)]);
  const stale = [];
  for (const [file, text] of outputs) {
    let current = null;
    try {
      current = readFileSync(file, "utf8");
    } catch {
      // a missing file is stale
    }
    if (current === text) continue;
    if (check) stale.push(relative(root, file));
    else writeFileSync(file, text);
  }
  if (stale.length > 0) {
    console.error(`stale generated files: ${stale.join(", ")}; run: node tools/commands/generate.mjs`);
    process.exit(1);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  try {
    main();
  } catch (error) {
    console.error(error instanceof Error ? error.message : String(error));
    process.exit(1);
  }
}
