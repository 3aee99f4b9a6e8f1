// A small W3C WebDriver client: just the calls these tests make, over the driver's HTTP API.

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {}

async function request<T>(base: string, method: string, path: string, body?: unknown, timeoutMs = 60_000): Promise<T> {
  const res = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(timeoutMs),
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const parsed = text ? JSON.parse(text) : {};
  if (!res.ok) {
    const v = parsed.value ?? {};
    throw new WebDriverError(`${method} ${path}: ${v.error ?? res.status}: ${v.message ?? text}`);
  }
  return parsed.value as T;
}

export type ElementRef = { [ELEMENT]: string };

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  static async create(base: string, capabilities: Record<string, unknown>): Promise<Session> {
    const value = await request<{ sessionId: string }>(base, "POST", "/session", {
      capabilities: { alwaysMatch: capabilities },
    });
    return new Session(base, value.sessionId);
  }

  private call<T>(method: string, path: string, body?: unknown, timeoutMs?: number): Promise<T> {
    return request<T>(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  navigate(url: string) {
    return this.call<null>("POST", "/url", { url });
  }
  url() {
    return this.call<string>("GET", "/url");
  }
  refresh() {
    return this.call<null>("POST", "/refresh", {});
  }
  execute<T>(script: string, ...args: unknown[]) {
    return this.call<T>("POST", "/execute/sync", { script, args });
  }
  // The script's last argument is the callback that finishes it.
  executeAsync<T>(script: string, ...args: unknown[]) {
    return this.call<T>("POST", "/execute/async", { script, args });
  }
  async find(css: string): Promise<ElementRef> {
    return this.call<ElementRef>("POST", "/element", { using: "css selector", value: css });
  }
  async findAll(css: string): Promise<ElementRef[]> {
    return this.call<ElementRef[]>("POST", "/elements", { using: "css selector", value: css });
  }
  click(el: ElementRef) {
    return this.call<null>("POST", `/element/${el[ELEMENT]}/click`, {});
  }
  type(el: ElementRef, text: string) {
    return this.call<null>("POST", `/element/${el[ELEMENT]}/value`, { text });
  }
  text(el: ElementRef) {
    return this.call<string>("GET", `/element/${el[ELEMENT]}/text`);
  }
  actions(actions: unknown[]) {
    return this.call<null>("POST", "/actions", { actions });
  }
  windowRect() {
    return this.call<{ x: number; y: number; width: number; height: number }>("GET", "/window/rect");
  }
  setWindowRect(rect: { width?: number; height?: number; x?: number; y?: number }) {
    return this.call<{ x: number; y: number; width: number; height: number }>("POST", "/window/rect", rect);
  }
  screenshot() {
    return this.call<string>("GET", "/screenshot");
  }
  closeWindow() {
    return this.call<unknown>("DELETE", "/window");
  }
  async end() {
    try {
      await this.call<null>("DELETE", "", undefined, 20_000);
    } catch {
      // the app may already be gone after its window closed
    }
  }
}

export { ELEMENT };
