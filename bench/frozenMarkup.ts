// Floors for the page benchmarks: a page drawn from its own frozen markup, with no script behind it.
//
// `keepColumn` stores the open page's column (header, editor, linked references) as markup in the
// page under a name. `drawFrozen` then swaps the interface for a copy of itself with no script
// behind it, times putting a stored column in place of the one shown, and puts the live interface
// back. The copy keeps every element around the column, so the markup is laid out exactly as the
// editor's own. With `readPage` the time also holds the bare `read_page` through the same channel
// the app uses, as a page switch does.

import type { App } from "../tests/e2e/harness/app";

const COLUMN = '[data-testid="page-column"]';

export function keepColumn(app: App, name: string): Promise<number> {
  return app.session.execute<number>(
    `const column = document.querySelector(arguments[1]);
     (window.__fvFrozen ??= {})[arguments[0]] = column.outerHTML;
     return column.querySelectorAll(".bn-block[data-id]").length;`,
    name,
    COLUMN,
  );
}

/**
 * `end` says when the drawing counts as done: "frame" waits for the first frame painted after the
 * swap; "layout" forces a layout right away (where frames come late, as in a window nobody watches).
 */
export function drawFrozen(
  app: App,
  name: string,
  end: "frame" | "layout",
  readPage?: { path: string; id: string },
): Promise<number> {
  return app.session.executeAsync<number>(
    `const [name, column, end, read, finish] = arguments;
     const live = document.getElementById("root");
     const frozen = live.cloneNode(true);
     live.replaceWith(frozen);
     const fetched = () => {
       if (!read) return Promise.resolve();
       const inApp = window.__FV_CHANNEL__ === "ipc";
       const token = new URLSearchParams(location.search).get("token") ?? sessionStorage.getItem("fv2:token") ?? "";
       const url = inApp ? "ipc://localhost/read_page" : "/ipc/read_page";
       const headers = inApp ? {} : { "X-Fv-Token": token, "Content-Type": "application/json" };
       return fetch(url, { method: "POST", headers, body: JSON.stringify(read) }).then((res) => res.json());
     };
     const done = (start) => {
       const ms = performance.now() - start;
       frozen.replaceWith(live);
       finish(ms);
     };
     // The copy is drawn once before the clock starts, so only the column's own drawing counts.
     void document.body.offsetHeight;
     setTimeout(() => {
       const start = performance.now();
       fetched().then(() => {
         frozen.querySelector(column).outerHTML = window.__fvFrozen[name];
         if (end === "layout") {
           void document.body.offsetHeight;
           done(start);
         } else {
           requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => done(start); ch.port2.postMessage(0); });
         }
       });
     }, 50);`,
    name,
    COLUMN,
    end,
    readPage ?? null,
  );
}
