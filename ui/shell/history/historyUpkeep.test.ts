import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SETTINGS } from "../../foundations/settings";
import { startLoopbackHost, type HostAnswer, type LoopbackHost } from "../../foundations/testing/loopbackHost";
import { INITIAL_STATE, type ShellState } from "../ShellCore";
import { HISTORY_CHECK_DELAY_MS, HISTORY_PRUNE_EVERY_MS, HistoryUpkeep } from "./historyUpkeep";

const MiB = 1024 * 1024;
const answers = new Map<string, () => HostAnswer>();
let host: LoopbackHost;
beforeAll(async () => {
  const answer = (name: string) => () => (answers.get(name) ?? (() => ({ json: null })))();
  host = await startLoopbackHost({
    history_check: answer("history_check"),
    history_prune: answer("history_prune"),
  });
});
afterAll(() => host.close());

/** The little of the shell the upkeep watches: which workspace is open. */
function fakeCore() {
  const watchers = new Set<(before: ShellState) => void>();
  const core = {
    state: { ...INITIAL_STATE } as ShellState,
    watch(watcher: (before: ShellState) => void) {
      watchers.add(watcher);
      return () => watchers.delete(watcher);
    },
    open(path: string | null) {
      const before = core.state;
      core.state = { ...before, path };
      for (const watcher of watchers) watcher(before);
    },
  };
  return core;
}

let upkeep: HistoryUpkeep | null = null;
const notices = { unavailable: vi.fn(), repaired: vi.fn() };
let settings = { ...DEFAULT_SETTINGS };

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  answers.clear();
  answers.set("history_check", () => ({ json: { repaired: null } }));
  answers.set("history_prune", () => ({ json: { thinned: 0, overBudget: 0, blocksSwept: 0 } }));
  host.requests.length = 0;
  host.visit();
  notices.unavailable.mockClear();
  notices.repaired.mockClear();
  settings = { ...DEFAULT_SETTINGS, historyRetentionDays: 30, historyBudgetMiB: 100 };
});
afterEach(() => {
  upkeep?.stop();
  upkeep = null;
  vi.useRealTimers();
});

// Taken before any test fakes the timers: the host's answers travel in real time.
const realTimeout = globalThis.setTimeout;
const pause = (ms: number) => new Promise((done) => realTimeout(done, ms));

const sent = () => host.requests.map((request) => [request.command, request.args]);
/** Lets the timers reach `ms` and the host answer what they sent. */
async function after(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  // Until nothing more has been sent for a while: a check's answer leads to a prune.
  for (let quiet = 0, seen = -1; quiet < 4;) {
    await pause(10);
    quiet = host.requests.length === seen ? quiet + 1 : 0;
    seen = host.requests.length;
  }
}

function start() {
  const core = fakeCore();
  upkeep = new HistoryUpkeep(core, notices, () => settings);
  return core;
}

describe("the page history's upkeep", () => {
  it("checks shortly after a workspace opens, prunes with the settings' limits, then prunes every hour", async () => {
    const core = start();
    core.open("/ws/a");
    await after(HISTORY_CHECK_DELAY_MS - 1);
    expect(sent()).toEqual([]);
    await after(1);
    const prune = { path: "/ws/a", retentionDays: 30, budgetBytes: 100 * MiB };
    expect(sent()).toEqual([
      ["history_check", { path: "/ws/a" }],
      ["history_prune", prune],
    ]);
    // A changed setting counts from the next prune on.
    settings = { ...settings, historyRetentionDays: 3, historyBudgetMiB: 2048 };
    await after(HISTORY_PRUNE_EVERY_MS);
    await after(HISTORY_PRUNE_EVERY_MS);
    expect(sent().slice(2)).toEqual([
      ["history_prune", { path: "/ws/a", retentionDays: 7, budgetBytes: 2048 * MiB }],
      ["history_prune", { path: "/ws/a", retentionDays: 7, budgetBytes: 2048 * MiB }],
    ]);
    expect(notices.unavailable).not.toHaveBeenCalled();
  });

  it("stops the old workspace's timer when another opens or the workspace closes", async () => {
    const core = start();
    core.open("/ws/a");
    await after(HISTORY_CHECK_DELAY_MS);
    core.open("/ws/b");
    await after(HISTORY_PRUNE_EVERY_MS);
    core.open(null);
    await after(3 * HISTORY_PRUNE_EVERY_MS);
    expect(sent().map(([command, args]) => `${String(command)} ${(args as { path: string }).path}`)).toEqual([
      "history_check /ws/a",
      "history_prune /ws/a",
      "history_check /ws/b",
      "history_prune /ws/b",
      "history_prune /ws/b",
    ]);
  });

  it("does nothing for a workspace left before its check was due", async () => {
    const core = start();
    core.open("/ws/a");
    await after(500);
    core.open(null);
    await after(HISTORY_PRUNE_EVERY_MS);
    expect(sent()).toEqual([]);
  });

  it("says when the history was repaired and prunes all the same", async () => {
    answers.set("history_check", () => ({ json: { repaired: "file is not a database" } }));
    start().open("/ws/a");
    await after(HISTORY_CHECK_DELAY_MS);
    expect(notices.repaired).toHaveBeenCalledWith("file is not a database");
    expect(sent().map(([command]) => command)).toEqual(["history_check", "history_prune"]);
  });

  it.each([
    ["the check", "history_check", ["history_check"]],
    ["a prune", "history_prune", ["history_check", "history_prune"]],
  ])("reports the history unavailable when %s fails", async (_what, failing, expected) => {
    answers.set(failing, () => ({ error: "unable to open database file" }));
    start().open("/ws/a");
    await after(HISTORY_CHECK_DELAY_MS);
    expect(sent().map(([command]) => command)).toEqual(expected);
    expect(notices.unavailable).toHaveBeenCalledWith("unable to open database file");
  });
});
