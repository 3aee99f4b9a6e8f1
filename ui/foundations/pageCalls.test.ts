// The calls the host makes into the page, run the way the host runs them: each script exactly as
// the host's generated header holds it, its arguments passed as locals of the declared names,
// against what the page installs. Where a script and the page disagree, the window would close
// without its last save.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { pageCallShapes, pageCallTimings, type PageCallName } from "./pageCalls.generated";
import { INPUT_STALL_MS, installPageCalls, keyEventsTaken, registerPendingSave } from "./windowLifecycle";

const header = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../host/app/page_calls.generated.h"), "utf8");
const names = Object.keys(pageCallShapes) as PageCallName[];

/** The script the host evaluates for `name`, read from the host's own header. */
function hostScript(name: PageCallName): string {
  const constant = "k" + name.replace(/^./, (c) => c.toUpperCase()) + "Script";
  const match = new RegExp(`${constant} = ("(?:[^"\\\\]|\\\\.)*");`).exec(header);
  if (!match) throw new Error(`${constant} is missing from page_calls.generated.h`);
  return JSON.parse(match[1]!) as string;
}

// What the web view does with the script: an async function body, the arguments as its locals.
const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor as new (...params: string[]) => (...args: unknown[]) => Promise<unknown>;
function runAsHost(name: PageCallName, target: object, args: Record<string, number>): Promise<unknown> {
  const keys = pageCallShapes[name].args.map((arg) => arg.key);
  return new AsyncFunction("window", ...keys, hostScript(name))(target, ...keys.map((key) => args[key]));
}

const sampleArgs = (name: PageCallName) => Object.fromEntries(pageCallShapes[name].args.map((arg) => [arg.key, 0]));

const press = () => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));

describe("the host's calls into the page", () => {
  beforeAll(() => installPageCalls(window));

  it.each(names)("%s: the host evaluates the script the page is built against", (name) => {
    expect(hostScript(name)).toBe(pageCallShapes[name].script);
  });

  it.each(names)("%s: the page installs it, and it answers what is declared", async (name) => {
    expect(typeof window[name]).toBe("function");
    const answer = await runAsHost(name, window, sampleArgs(name));
    const result = pageCallShapes[name].result;
    if (result === "null") expect(answer).toBeNull();
    if (result === "count") expect(Number.isInteger(answer) && (answer as number) >= 0).toBe(true);
    if (result === "string") expect(typeof answer).toBe("string");
  });

  it.each(names)("%s: a page that installed nothing answers null, which the host takes as no answer", async (name) => {
    expect(await runAsHost(name, {}, sampleArgs(name))).toBeNull();
  });

  it("hands the flush the key events the host counted, so it saves only once they are in", async () => {
    const seenAtSave: number[] = [];
    const unregister = registerPendingSave(() => seenAtSave.push(keyEventsTaken()));
    const sent = keyEventsTaken() + 2;
    const flushing = runAsHost("flushPendingSaves", window, { keyEvents: sent });
    press();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(seenAtSave).toEqual([]);
    press();
    expect(await flushing).toBeNull();
    unregister();
    expect(seenAtSave).toEqual([sent]);
  });

  it("gives up on a missing key event before the host gives up on the page", () => {
    // A key the page never sees must not cost the pending save: the page stops waiting and saves
    // while the host still waits for its answer.
    expect(INPUT_STALL_MS).toBe(pageCallTimings.inputStallMs);
    expect(pageCallTimings.inputStallMs).toBeLessThan(pageCallTimings.closeQuietMs);
    expect(pageCallTimings.closeCheckMs).toBeLessThan(pageCallTimings.closeQuietMs);
    expect(pageCallTimings.closeQuietMs).toBeLessThanOrEqual(pageCallTimings.closeLimitMs);
  });
});
