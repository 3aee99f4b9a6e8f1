// The declaration of the host's calls into the page: what the generator refuses, and that the
// script it writes passes the declared arguments by name. Run by ctest through node's own test runner.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { pageCallScript, parsePageCalls } from "./generate.mjs";

describe("page_calls.ipc", () => {
  const refused = [
    ["flushPendingSaves(keyEvents: count)", /page_calls.ipc:1: expected "name\(key: type, \.\.\.\) => result"/],
    ["flush_pending(keyEvents: count) => null", /expected "name\(key: type/],
    ["flushPendingSaves(keyEvents: number) => null", /page_calls.ipc:1: flushPendingSaves: unknown argument type number/],
    ["flushPendingSaves(keyEvents: count, keyEvents: count) => null", /key keyEvents is declared twice/],
    ["pageBackground() => colour", /pageBackground: unknown result colour/],
    ["keyEventsTaken() => count\nkeyEventsTaken() => count", /page_calls.ipc:2: keyEventsTaken is declared twice/],
    ["close_quiet_ms = 3000\nclose_quiet_ms = 2000", /page_calls.ipc:2: close_quiet_ms is declared twice/],
    ["close_quiet_ms = 3 s", /expected "name\(key: type/],
  ];
  for (const [text, message] of refused) {
    it(`refuses ${JSON.stringify(text)} with a one-line reason`, () => {
      assert.throws(() => parsePageCalls(text), (error) => message.test(error.message) && !error.message.includes("\n"));
    });
  }

  it("reads calls, their groups and the timings", () => {
    const { calls, timings } = parsePageCalls("## Closing\n# a comment\nflushPendingSaves(keyEvents: count) => null\nclose_quiet_ms = 3000\n");
    assert.deepEqual(calls, [{ name: "flushPendingSaves", args: [{ key: "keyEvents", type: "count" }], result: "null", group: "Closing" }]);
    assert.deepEqual(timings, [{ name: "close_quiet_ms", ms: 3000 }]);
  });

  it("writes a script that hands the arguments over by their declared keys and drops a null call's answer", async () => {
    const { calls } = parsePageCalls("flushPendingSaves(keyEvents: count) => null\nkeyEventsTaken() => count\n");
    const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;
    const seen = [];
    const page = { flushPendingSaves: (args) => (seen.push(args), "dropped"), keyEventsTaken: () => 7 };
    assert.equal(await new AsyncFunction("window", "keyEvents", pageCallScript(calls[0]))(page, 4), null);
    assert.deepEqual(seen, [{ keyEvents: 4 }]);
    assert.equal(await new AsyncFunction("window", pageCallScript(calls[1]))(page), 7);
    assert.equal(await new AsyncFunction("window", pageCallScript(calls[1]))({}), null);
  });
});
