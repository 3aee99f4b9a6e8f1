// The first frames of a start with the dark theme stored and a workspace to reopen: the window
// stays dark from the moment it appears and goes straight to the tree and the page, with no
// light frame and no welcome screen in between. The frames are read from the display itself
// (the desktop app only), so what the window system shows before the page draws counts too.

import { execFile } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

import { afterAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, until } from "../harness/processes";

const run = promisify(execFile);

/** Enough pages that reading and drawing the tree takes a while, as a real workspace does. */
function workspace(dir: string): string {
  const pages = Array.from({ length: 2000 }, (_, i) => ({ id: `p${i}`, title: `Page ${i}`, kind: "page", children: [] }));
  mkdirSync(join(dir, "pages"), { recursive: true });
  writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages }));
  const blocks = [{ id: "b0", type: "paragraph", props: {}, content: [{ type: "text", text: "Reopened text", styles: {} }], children: [] }];
  writeFileSync(join(dir, "pages", "p7.json"), JSON.stringify(blocks));
  return dir;
}

/** The mean over the whole window: light text on the dark theme stays far below the middle. */
function meanLuminance(rgb: Buffer): number {
  let sum = 0;
  let count = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3 * 7) {
    sum += 0.2126 * rgb[i]! + 0.7152 * rgb[i + 1]! + 0.0722 * rgb[i + 2]!;
    count++;
  }
  return sum / count;
}

/** Mean luminance (0-255) of each frame of the app's window, sampled until stopped. */
class WindowFrames {
  readonly luminance: number[] = [];
  private running = true;
  private done: Promise<void>;

  constructor() {
    this.done = this.loop();
  }

  private async loop() {
    while (this.running) {
      const windows = await run("xdotool", ["search", "--onlyvisible", "--class", "folvane-docs"]).then(
        (out) => out.stdout.split("\n").filter(Boolean),
        () => [],
      );
      for (const id of windows) {
        const pixels = await run("import", ["-window", id, "-depth", "8", "rgb:-"], {
          encoding: "buffer",
          maxBuffer: 64 << 20,
        }).then(
          (out) => out.stdout,
          () => undefined,
        );
        if (pixels && pixels.length >= 3) this.luminance.push(meanLuminance(pixels));
      }
      if (windows.length === 0) await new Promise((r) => setTimeout(r, 5));
    }
  }

  async stop() {
    this.running = false;
    await this.done;
  }
}

async function windowGone(): Promise<boolean> {
  if (engine !== "webkit") return true;
  return run("xdotool", ["search", "--onlyvisible", "--class", "folvane-docs"]).then(
    () => false,
    () => true,
  );
}

describe("starting with the dark theme and a workspace to reopen", () => {
  const home = new Home();
  const dir = workspace(join(home.path, "Notes"));
  let app: App | undefined;

  afterAll(async () => {
    await app?.quit();
    rmSync(home.path, { recursive: true, force: true });
  });

  it("shows no light frame and no welcome screen before the tree and the page", async () => {
    app = await App.launch({ home });
    await app.session.execute(
      `const [dir] = arguments;
       localStorage.setItem("fv2:settings", JSON.stringify({ theme: "dark" }));
       localStorage.setItem("fv2:workspace", dir);
       localStorage.setItem("fv2:ws:" + dir, JSON.stringify({ selectedId: "p7", collapsed: [] }));`,
      dir,
    );
    await app.reload();
    await app.waitForText(".editor-wrap", /Reopened text/, 30000);
    const serverPort = app.serverPort;
    // Closed as a user closes it, so the app keeps what it learns at close.
    await app.closeWindow();
    await until("the window to close", async () => (await windowGone()) || undefined);
    await app.quit({ keepHome: true });

    const frames = engine === "webkit" ? new WindowFrames() : undefined;
    app = await App.launch({ home, serverPort });
    // Polled from the first moment the page can be asked until the page's text is drawn.
    const seen = new Set<string>();
    await until(
      "the tree and the page",
      async () => {
        const state = await app!.session.execute<{ welcome: boolean; tree: boolean; text: boolean }>(
          `return {
             welcome: !!document.querySelector('[data-testid="no-workspace"]'),
             tree: document.querySelectorAll('[data-testid="tree-row"]').length > 0,
             text: (document.querySelector(".editor-wrap")?.textContent ?? "").includes("Reopened text"),
           };`,
        );
        if (state.welcome) seen.add("welcome screen");
        if (state.tree) seen.add("tree");
        return state.tree && state.text ? true : undefined;
      },
      60000,
    );
    await frames?.stop();

    expect([...seen]).toEqual(["tree"]);
    if (frames) {
      expect(frames.luminance.length).toBeGreaterThan(0);
      expect(frames.luminance.filter((value) => value > 128).map(Math.round)).toEqual([]);
    }
  });
});
