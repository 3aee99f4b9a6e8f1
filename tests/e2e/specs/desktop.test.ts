// The app as a user starts it (no WebDriver): one window, one instance, geometry remembered.

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";

import { engine } from "../harness/app";
import { Home, Process, appBinary, until } from "../harness/processes";

// Windows of one process only: other tests' apps may still be closing on the same display.
function windows(pid: number): string[] {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", "Folvane Docs$"], {
      encoding: "utf8",
    })
      .split("\n")
      .filter(Boolean);
  } catch {
    return [];
  }
}

function geometry(id: string): { width: number; height: number } {
  const out = execFileSync("xdotool", ["getwindowgeometry", id], { encoding: "utf8" });
  const [, width, height] = out.match(/Geometry: (\d+)x(\d+)/)!;
  return { width: Number(width), height: Number(height) };
}

describe.runIf(engine === "webkit")("the desktop app", () => {
  const started: Process[] = [];
  const homes: Home[] = [];
  afterEach(async () => {
    for (const p of started.splice(0)) await p.stop("SIGKILL");
    for (const h of homes.splice(0)) h.remove();
  });

  async function launch(home: Home) {
    const app = Process.start(appBinary, [], home.env);
    started.push(app);
    // Generous: a cold WebKit start on a busy 2-core machine can take a while.
    const id = await until("the main window", async () => windows(app.child.pid!)[0], 60_000).catch((e) => {
      throw new Error(`${e.message}\n${app.text()}`);
    });
    return { app, id };
  }

  it("runs once: a second launch hands over to the first and exits", async () => {
    const home = new Home();
    homes.push(home);
    const { app } = await launch(home);
    const second = Process.start(appBinary, [], home.env);
    expect(await second.exited).toBe(0);
    expect(windows(app.child.pid!)).toHaveLength(1);
    expect(app.child.exitCode).toBeNull();
  });

  it("opens at 1150 × 760 the first time and comes back with the size it was left at", async () => {
    const home = new Home();
    homes.push(home);
    const first = await launch(home);
    expect(geometry(first.id)).toEqual({ width: 1150, height: 760 });
    execFileSync("xdotool", ["windowsize", first.id, "900", "640"]);
    await until("the new size", async () => geometry(first.id).width === 900);
    await first.app.stop("SIGTERM");
    const state = JSON.parse(readFileSync(join(home.path, "config/folvane-docs/window-state.json"), "utf8"));
    expect(state).toMatchObject({ width: 900, height: 640, maximized: false, fullscreen: false });

    const again = await launch(home);
    expect(geometry(again.id)).toEqual({ width: 900, height: 640 });
  });
});
