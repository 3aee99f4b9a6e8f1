declare global {
  interface Window {
    /** Set by the desktop app before any page script runs. */
    __FV_CHANNEL__?: string;
  }
}

export const TOKEN_KEY = "fv2:token";

/**
 * The host server's token: from the page address when it carries one, else the
 * one remembered for this tab, so that a reload without the query still works.
 */
export function channelToken(): string | null {
  const fromUrl = new URLSearchParams(window.location.search).get("token");
  try {
    if (fromUrl) {
      sessionStorage.setItem(TOKEN_KEY, fromUrl);
      return fromUrl;
    }
    return sessionStorage.getItem(TOKEN_KEY);
  } catch {
    // Session storage refused: the token from the address still serves this load.
    return fromUrl;
  }
}

function request(command: string, body: string): Promise<Response> {
  const name = encodeURIComponent(command);
  if (window.__FV_CHANNEL__ === "ipc") {
    return fetch(`ipc://localhost/${name}`, { method: "POST", body });
  }
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const token = channelToken();
  if (token) headers["X-Fv-Token"] = token;
  return fetch(`/ipc/${name}`, { method: "POST", headers, body });
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Calls a host command. Resolves with the parsed JSON answer (null for none) or,
 * for binary answers, the bytes; rejects with the host's one-line error text,
 * a plain string meant to be shown to the user as it is.
 */
export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  let response: Response;
  try {
    response = await request(command, JSON.stringify(args ?? {}));
  } catch (error) {
    throw `cannot reach the host: ${message(error)}`;
  }
  if (response.status !== 200) {
    let text = "";
    try {
      text = await response.text();
    } catch {
      // An unreadable body still gets a message below.
    }
    throw text || `command ${command} failed with status ${response.status}`;
  }
  const type = response.headers.get("content-type") ?? "";
  try {
    if (type.startsWith("application/octet-stream")) {
      return new Uint8Array(await response.arrayBuffer()) as T;
    }
    const text = await response.text();
    return (text.trim() === "" ? null : JSON.parse(text)) as T;
  } catch (error) {
    throw `unreadable answer to ${command}: ${message(error)}`;
  }
}
