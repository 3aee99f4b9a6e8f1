import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { invoke, TOKEN_KEY } from "./host";
import { startLoopbackHost, type LoopbackHost } from "./testing/loopbackHost";

let host: LoopbackHost;

beforeAll(async () => {
  host = await startLoopbackHost({
    echo: (args) => ({ json: args }),
    save_page: () => ({ json: null }),
    read_binary_file: (args) => ({ bytes: args.path === "empty" ? [] : [0, 1, 254, 255] }),
    read_page: () => ({ error: "invalid page id" }),
    garbled: () => ({ raw: "{not json", type: "application/json" }),
  });
});

afterAll(() => host.close());

beforeEach(() => {
  host.requests.length = 0;
  sessionStorage.clear();
  delete window.__FV_CHANNEL__;
  host.visit();
});

describe("invoke through the host server", () => {
  it("posts the arguments as JSON with the page's token and returns the parsed answer", async () => {
    const answer = await invoke<{ path: string; ids: number[] }>("echo", { path: "/tmp/ws", ids: [1, 2] });
    expect(answer).toEqual({ path: "/tmp/ws", ids: [1, 2] });
    expect(host.requests[0]).toMatchObject({ command: "echo", token: host.token, contentType: "application/json" });
  });

  it("sends an empty object when there are no arguments, and returns null for nothing", async () => {
    expect(await invoke("echo")).toEqual({});
    expect(await invoke("save_page", { id: "p" })).toBeNull();
  });

  it("returns binary answers as bytes", async () => {
    const bytes = await invoke<Uint8Array>("read_binary_file", { path: "x" });
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0, 1, 254, 255]);
    expect([...(await invoke<Uint8Array>("read_binary_file", { path: "empty" }))]).toEqual([]);
  });

  it.each([
    ["read_page", "invalid page id"],
    ["no_such_command", "Command no_such_command not found"],
  ])("rejects %s with the host's text as it is", async (command, text) => {
    await expect(invoke(command, {})).rejects.toBe(text);
  });

  it("rejects an answer that is not JSON with a one-line text", async () => {
    const error = await invoke("garbled").catch((reason: unknown) => reason);
    expect(typeof error).toBe("string");
    expect(error).toMatch(/^unreadable answer to garbled: /);
    expect(error).not.toContain("\n");
  });

  it("remembers the token for a reload without the query", async () => {
    await invoke("echo");
    expect(sessionStorage.getItem(TOKEN_KEY)).toBe(host.token);
    host.visit("/");
    expect(await invoke("echo", { again: true })).toEqual({ again: true });
    expect(host.requests[1]!.token).toBe(host.token);
  });

  it("passes on the server's refusal without a token", async () => {
    host.visit("/");
    await expect(invoke("echo")).rejects.toBe("forbidden");
  });

  it("rejects with a short text when the host cannot be reached", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`http://127.0.0.1:${port}/`);
    const error = await invoke("echo").catch((reason: unknown) => reason);
    expect(typeof error).toBe("string");
    expect(error).toMatch(/^cannot reach the host: /);
  });
});
