// The loopback cloud lab of tests/cloud (an OpenID Connect provider, the blob storage emulator and a
// backup service) for the end-to-end tests: started as a child process, pointed at by the host
// server's cloud settings, and stopped by closing its input. The sign-in's "system browser" is a
// script made the default browser of the app's home: it follows the sign-in address with curl, and
// the provider's login answers itself, so the redirect reaches the host's loopback listener.

import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { engine } from "./app";
import { Home, repoRoot } from "./processes";

const labDir = join(repoRoot, "tests/cloud");

export interface CloudSettings {
  authority: string;
  clientId: string;
  scope: string;
  apiBase: string;
}

/** Why the cloud specs can't run here, or null when they can try. */
export function cloudSkipReason(): string | null {
  if (engine !== "chromium") return "the desktop app only knows the cloud of its build; the lab is reached through folvane-docs-server (chromium)";
  if (process.env.FV_TEST_SECRET_SERVICE !== "running") return "needs a private Secret Service: run under tests/cloud/with-keyring.sh";
  if (!existsSync(join(labDir, "node_modules/oidc-provider"))) return "the lab's npm modules are missing (npm ci in tests/cloud)";
  return null;
}

export class CloudLab {
  private constructor(
    private readonly child: ChildProcess,
    readonly settings: CloudSettings,
    private readonly errors: string[],
  ) {}

  /** The running lab, or the reason it did not start. */
  static async start(ms = 60_000): Promise<CloudLab | string> {
    const child = spawn("node", [join(labDir, "lab.mjs")], { stdio: ["pipe", "pipe", "pipe"] });
    const errors: string[] = [];
    child.stderr!.on("data", (chunk) => errors.push(String(chunk)));
    const lines = createInterface({ input: child.stdout! });
    const first = await new Promise<string | null>((resolve) => {
      const timer = setTimeout(() => resolve(null), ms);
      lines.once("line", (line) => {
        clearTimeout(timer);
        resolve(line);
      });
      child.once("exit", () => {
        clearTimeout(timer);
        resolve(null);
      });
    });
    lines.close();
    let settings: CloudSettings | undefined;
    try {
      settings = first === null ? undefined : (JSON.parse(first) as CloudSettings);
    } catch {
      settings = undefined;
    }
    if (!settings?.authority) {
      child.kill("SIGTERM");
      const said = errors.join("").trim().split("\n").pop() ?? "";
      return `the cloud lab did not start${said ? `: ${said}` : ""}`;
    }
    return new CloudLab(child, settings, errors);
  }

  private get serviceOrigin(): string {
    return this.settings.apiBase.replace(/\/api$/, "");
  }

  /** Names the next backup the service hands out, as the real service does: a folder, a stamp, "_", the name. */
  async nameNextUpload(name: string): Promise<void> {
    const answer = await fetch(`${this.serviceOrigin}/control`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ route: "upload-url", name }),
    });
    if (!answer.ok) throw new Error(`the lab refused the control: ${answer.status}`);
  }

  /**
   * Writes the host server's cloud settings into the home and makes the played browser its default
   * browser; the returned environment points folvane-docs-server at the settings.
   */
  prepare(home: Home): NodeJS.ProcessEnv {
    const env = home.env;
    const settingsFile = join(home.path, "cloud.json");
    writeFileSync(settingsFile, JSON.stringify(this.settings));
    const script = join(home.path, "browser.sh");
    writeFileSync(script, '#!/bin/sh\nexec curl -s -L -b "" -o /dev/null "$1"\n');
    chmodSync(script, 0o700);
    mkdirSync(join(env.XDG_DATA_HOME!, "applications"), { recursive: true });
    mkdirSync(env.XDG_CONFIG_HOME!, { recursive: true });
    writeFileSync(
      join(env.XDG_DATA_HOME!, "applications/fv-e2e-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    writeFileSync(
      join(env.XDG_CONFIG_HOME!, "mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/http=fv-e2e-browser.desktop\nx-scheme-handler/https=fv-e2e-browser.desktop\n",
    );
    return { FV_SERVER_CLOUD_CONFIG: settingsFile };
  }

  /** What the lab said on its error stream, for a failing test's message. */
  log(): string {
    return this.errors.join("");
  }

  /** The lab stops when its input ends, and stops the emulator it started. */
  async stop(): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.stdin!.end();
    const timer = setTimeout(() => this.child.kill("SIGTERM"), 5000);
    await exited;
    clearTimeout(timer);
  }
}
