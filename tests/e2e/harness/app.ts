// One running copy of the app under test, in the engine this run is for:
//  - webkit: the real desktop app, started by WebKitWebDriver with --automation;
//  - chromium: Debian's Chromium showing the interface served by folvane-docs-server.
// Tests talk to both the same way.

import { execFileSync } from "node:child_process";
import { appendFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { CommandArgs, CommandName, CommandResults } from "../../../ui/foundations/commands.generated";
import { Home, Process, appBinary, freePort, serverBinary, until } from "./processes";
import { ElementRef, Session } from "./webdriver";

export type Engine = "webkit" | "chromium";
export const engine: Engine = process.env.FV_E2E_ENGINE === "chromium" ? "chromium" : "webkit";

export class App {
  /** The host server's port (Chromium runs only). */
  serverPort: number | undefined;

  private constructor(
    readonly session: Session,
    readonly home: Home,
    private readonly driver: Process,
    private readonly server: Process | undefined,
    private readonly answerFile: string,
  ) {}

  /**
   * `env` adds to the host's environment, e.g. settings only a test gives. `serverPort`
   * (Chromium) serves the interface from the same address as a run before, so that the
   * browser's storage for that address, kept in the home, is found again.
   */
  static async launch(options: { home?: Home; env?: NodeJS.ProcessEnv; serverPort?: number } = {}): Promise<App> {
    const home = options.home ?? new Home();
    // Both engines' hosts answer native dialogs from this file, one answer a line.
    const answerFile = join(home.path, "dialog-answers");
    writeFileSync(answerFile, "");
    const env = { ...home.env, ...options.env, FV_DIALOG_ANSWERS: answerFile };
    const port = await freePort();
    if (engine === "webkit") {
      const driver = Process.start("WebKitWebDriver", [`--port=${port}`], env);
      const base = `http://127.0.0.1:${port}`;
      await until("WebKitWebDriver", async () => (await fetch(base + "/status")).ok);
      const session = await Session.create(base, {
        "webkitgtk:browserOptions": { binary: appBinary, args: ["--automation"] },
      });
      const app = new App(session, home, driver, undefined, answerFile);
      await app.waitForLoad();
      return app;
    }
    const server = Process.start(serverBinary, ["--port", String(options.serverPort ?? 0)], env);
    const url = await until("folvane-docs-server", async () => server.text().split("\n")[0].match(/^http\S+/)?.[0]);
    const driver = Process.start("chromedriver", [`--port=${port}`], home.env);
    const base = `http://127.0.0.1:${port}`;
    await until("chromedriver", async () => (await fetch(base + "/status")).ok);
    const session = await Session.create(base, {
      browserName: "chrome",
      "goog:chromeOptions": {
        binary: "/usr/bin/chromium",
        args: [
          "--headless=new",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--window-size=1150,760",
          `--user-data-dir=${join(home.path, "chromium")}`,
          `--lang=${(process.env.FV_E2E_LANG ?? "en_US").slice(0, 2)}`,
        ],
      },
    });
    const app = new App(session, home, driver, server, answerFile);
    app.serverPort = Number(new URL(url).port);
    await session.navigate(url);
    await app.waitForLoad();
    return app;
  }

  async waitForLoad() {
    await until("the page to load", () =>
      this.session.execute<boolean>("return document.readyState === 'complete' && !!document.body"),
    );
  }

  // Calls a declared host command from inside the page, over the same channel the interface uses.
  // Byte answers come back as an array of numbers.
  async invoke<K extends CommandName>(command: K, args: CommandArgs[K]): Promise<CommandResults[K]> {
    return (await this.send(command, args)) as CommandResults[K];
  }

  // Sends any name with any arguments: for what the channel does with calls the interface can't make.
  async send(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const answer = await this.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const [command, args, done] = arguments;
       const inApp = window.__FV_CHANNEL__ === "ipc";
       const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
       const url = inApp ? "ipc://localhost/" + command : "/ipc/" + command;
       const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
       fetch(url, { method: "POST", headers, body: JSON.stringify(args) })
         .then(async (res) => {
           const type = res.headers.get("Content-Type") ?? "";
           if (!res.ok) return done({ ok: false, value: await res.text() });
           if (type.startsWith("application/octet-stream"))
             return done({ ok: true, value: Array.from(new Uint8Array(await res.arrayBuffer())) });
           done({ ok: true, value: await res.json() });
         })
         .catch((e) => done({ ok: false, value: "transport: " + e }));`,
      command,
      args,
    );
    if (!answer.ok) throw new Error(String(answer.value));
    return answer.value;
  }

  // Answers the next native dialog with a path, or cancels it with null.
  async answerDialog(answer: string | null) {
    appendFileSync(this.answerFile, (answer ?? "") + "\n");
  }

  async element(css: string, ms = 15000): Promise<ElementRef> {
    return until(`element ${css}`, async () => (await this.session.findAll(css))[0], ms);
  }

  async click(css: string) {
    await this.session.click(await this.element(css));
  }

  /** Presses and releases each character of each string in turn, on whatever has the focus. */
  async typeKeys(...sequence: string[]) {
    const actions = sequence
      .flatMap((key) => [...key])
      .flatMap((value) => [
        { type: "keyDown", value },
        { type: "keyUp", value },
      ]);
    await this.session.actions([{ type: "key", id: "kb", actions }]);
  }

  /** A right click at an offset from an element's centre, or at a point of the viewport. */
  async rightClick(origin: ElementRef | "viewport", x = 0, y = 0) {
    await this.session.actions([
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin, x, y, duration: 0 },
          { type: "pointerDown", button: 2 },
          { type: "pointerUp", button: 2 },
        ],
      },
    ]);
  }

  async text(css: string): Promise<string> {
    return this.session.text(await this.element(css));
  }

  async waitForText(css: string, expected: string | RegExp, ms = 15000): Promise<string> {
    return until(
      `${css} to read ${expected}`,
      async () => {
        const found = (await this.session.findAll(css))[0];
        if (!found) return undefined;
        const text = await this.session.text(found);
        return (typeof expected === "string" ? text === expected : expected.test(text)) ? text : undefined;
      },
      ms,
    );
  }

  async reload() {
    await this.session.refresh();
    await this.waitForLoad();
  }

  // Closes the window the way a user does: the app asks the page to finish saving first.
  async closeWindow() {
    await this.session.closeWindow().catch(() => undefined);
  }

  /**
   * Closes the window the way a user does, so the app ends on its own and
   * stores what it keeps, and starts it again on the same home (for Chromium
   * from the same address, so that its storage is found again).
   */
  async restart(): Promise<App> {
    const serverPort = this.serverPort;
    await this.closeWindow();
    await until("the window to close", async () => windowGone() || undefined);
    await this.quit({ keepHome: true });
    return App.launch({ home: this.home, serverPort });
  }

  async quit({ keepHome = false } = {}) {
    await this.session.end();
    await this.driver.stop();
    await this.server?.stop();
    this.home.stopLeftovers();
    if (!keepHome) this.home.remove();
  }
}

/** Whether the app's window is gone (Chromium runs headless: always). */
function windowGone(): boolean {
  if (engine !== "webkit") return true;
  try {
    execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Folvane Docs$"], { encoding: "utf8" });
    return false;
  } catch {
    return true;
  }
}
