// The real folvane-docs-server on loopback for interface tests that need the
// host's own behaviour (the page history's SQLite file, say), with the test
// window pointed at it. Skipped by the callers when the host build is missing.

import { spawn, type ChildProcess } from "node:child_process";
import { randomUUID } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

// The test window's address is not a file one, so the folder comes from the module's own path.
const repoRoot = resolve(import.meta.dirname, "../../..");
export const serverBinary = join(resolve(repoRoot, process.env.FV_BUILD_DIR ?? "build"), "folvane-docs-server");
export const serverBuilt = existsSync(serverBinary);

export interface HostServer {
  origin: string;
  token: string;
  /** A scratch folder of this server's own, removed on close. */
  scratch: string;
  /** Calls a command directly, resolving with its JSON answer or rejecting with its error text. */
  call<T = unknown>(command: string, args: Record<string, unknown>): Promise<T>;
  /** Points the test window at the server. */
  visit(): void;
  close(): Promise<void>;
}

export async function startHostServer(): Promise<HostServer> {
  const scratch = mkdtempSync(join(tmpdir(), "fv-ui-host-"));
  const token = randomUUID();
  const child: ChildProcess = spawn(serverBinary, ["--port", "0"], {
    env: { ...process.env, HOME: scratch, XDG_CONFIG_HOME: join(scratch, "config"), XDG_DATA_HOME: join(scratch, "data"), FV_SERVER_TOKEN: token },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const origin = await new Promise<string>((ok, fail) => {
    let out = "";
    child.stdout!.on("data", (chunk) => {
      out += String(chunk);
      const line = /^(http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (line) ok(line[1]!);
    });
    child.on("exit", (code) => fail(new Error(`folvane-docs-server exited with ${code}: ${out}`)));
  });
  return {
    origin,
    token,
    scratch,
    async call<T>(command: string, args: Record<string, unknown>): Promise<T> {
      const response = await fetch(`${origin}/ipc/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "X-Fv-Token": token, "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      const text = await response.text();
      if (response.status !== 200) throw new Error(text);
      return JSON.parse(text) as T;
    },
    visit() {
      (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${origin}/?token=${token}`);
    },
    async close() {
      if (typeof window !== "undefined") await (window as unknown as { happyDOM: { abort(): Promise<void> } }).happyDOM.abort();
      const exited = new Promise((done) => child.on("exit", done));
      child.kill("SIGTERM");
      await exited;
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
