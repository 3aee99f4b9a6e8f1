// The bodies are where the declaration says: each command's in the file its group heading names,
// and every handler file named by some heading, so a command's body is found from its group.

import { strict as assert } from "node:assert";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { handlerFile, parse } from "./generate.mjs";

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
