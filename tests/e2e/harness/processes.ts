// Starting and stopping the programs the tests drive, each with a home of its own.

import { ChildProcess, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const repoRoot = resolve(import.meta.dirname, "../../..");
export const buildDir = resolve(repoRoot, process.env.FV_BUILD_DIR ?? "build");
export const appBinary = join(buildDir, "folvane-docs");
export const serverBinary = join(buildDir, "folvane-docs-server");

export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.on("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => ok(port));
    });
  });
}

export function sleep(ms: number) {
  return new Promise((r) => setTimeout(r, ms));
}

export async function until<T>(what: string, probe: () => Promise<T | undefined | false>, ms = 15000): Promise<T> {
  const end = Date.now() + ms;
  let last: unknown;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value as T;
    } catch (e) {
      last = e;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last}` : ""}`);
}

// A temporary folder that plays the user's home: config, data, cache and runtime folders inside.
export class Home {
  readonly path = mkdtempSync(join(tmpdir(), "fv-e2e-"));
  get env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      HOME: this.path,
      XDG_CONFIG_HOME: join(this.path, "config"),
      XDG_DATA_HOME: join(this.path, "data"),
      XDG_CACHE_HOME: join(this.path, "cache"),
      XDG_RUNTIME_DIR: this.path,
      LANG: "C.UTF-8",
      LANGUAGE: process.env.FV_E2E_LANG ?? "en_US",
    };
  }
  // Processes started with this home (an app a WebDriver launched and did not stop), by the
  // HOME in their environment.
  stopLeftovers() {
    const marker = `HOME=${this.path}\0`;
    for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
      try {
        if (readFileSync(`/proc/${pid}/environ`, "latin1").includes(marker)) process.kill(Number(pid), "SIGKILL");
      } catch {
        // gone already, or not ours to read
      }
    }
  }

  // The app may still be writing its caches for a moment after its session ended.
  remove() {
    try {
      rmSync(this.path, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
    } catch {
      // a temporary folder left behind is harmless
    }
  }
}

export class Process {
  readonly output: string[] = [];
  readonly exited: Promise<number | null>;

  constructor(readonly child: ChildProcess) {
    child.stdout?.on("data", (d) => this.output.push(String(d)));
    child.stderr?.on("data", (d) => this.output.push(String(d)));
    this.exited = new Promise((ok) => child.on("exit", (code) => ok(code)));
  }

  static start(command: string, args: string[], env: NodeJS.ProcessEnv): Process {
    return new Process(spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] }));
  }

  text() {
    return this.output.join("");
  }

  async stop(signal: NodeJS.Signals = "SIGTERM", graceMs = 5000) {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.kill(signal);
    const timer = setTimeout(() => this.child.kill("SIGKILL"), graceMs);
    await this.exited;
    clearTimeout(timer);
  }
}
