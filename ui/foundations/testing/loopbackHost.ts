import { createServer, type IncomingMessage } from "node:http";
import type { AddressInfo } from "node:net";

/** What a handler answers: a JSON value, raw bytes, or an error text sent with status 400. */
export type HostAnswer = { json: unknown } | { bytes: number[] } | { error: string } | { raw: string; type: string };
export type HostHandler = (args: Record<string, unknown>) => HostAnswer | Promise<HostAnswer>;

export interface HostRequest {
  command: string;
  args: Record<string, unknown>;
  token: string | undefined;
  contentType: string | undefined;
}

export interface LoopbackHost {
  origin: string;
  token: string;
  requests: HostRequest[];
  /** Points the test window at the server, with the token in the address unless told otherwise. */
  visit(path?: string): void;
  close(): Promise<void>;
}

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => resolve(body));
  });
}

/**
 * A stand-in for the host server on loopback that answers like the command
 * channel: 200 with JSON or bytes, 400 with the error text, 403 without the
 * token, and "Command … not found" for commands it has no handler for.
 */
export async function startLoopbackHost(handlers: Record<string, HostHandler>): Promise<LoopbackHost> {
  const token = "test-token";
  const requests: HostRequest[] = [];
  const server = createServer(async (request, response) => {
    const body = await readBody(request);
    const command = decodeURIComponent((request.url ?? "").replace(/^\/ipc\//, ""));
    const sentToken = request.headers["x-fv-token"] as string | undefined;
    const args = body === "" ? {} : (JSON.parse(body) as Record<string, unknown>);
    requests.push({ command, args, token: sentToken, contentType: request.headers["content-type"] });
    const text = (status: number, value: string) => response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" }).end(value);
    if (sentToken !== token) return text(403, "forbidden");
    const handler = handlers[command];
    if (!handler) return text(400, `Command ${command} not found`);
    const answer = await handler(args);
    if ("json" in answer) {
      response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(answer.json));
    } else if ("bytes" in answer) {
      response.writeHead(200, { "Content-Type": "application/octet-stream" }).end(Buffer.from(answer.bytes));
    } else if ("raw" in answer) {
      response.writeHead(200, { "Content-Type": answer.type }).end(answer.raw);
    } else {
      text(400, answer.error);
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    token,
    requests,
    visit(path = `/?token=${token}`) {
      (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(origin + path);
    },
    async close() {
      // Requests still in flight from the last test would otherwise fail noisily after the close.
      // Tests that run without a page (the contract cases) have no window to abort.
      if (typeof window !== "undefined") await (window as unknown as { happyDOM: { abort(): Promise<void> } }).happyDOM.abort();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
