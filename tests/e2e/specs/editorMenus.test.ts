// Selection, the formatting toolbar and the emoji menu of the page editor: a fresh app
// of their own, since floating menus are the first to suffer from a long session.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { until } from "../harness/processes";
import { CONTROL, editorPage, text, type Doc } from "./editorPage";

let app: App;
const { openEditor, keys, chord, caretAtEnd, savedDoc, pageText, releaseInput } = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

describe("the page editor's selection and menus", () => {
  it("selects the whole document with Mod+A", async () => {
    await openEditor({
      "page-one": [
        { id: "a", type: "paragraph", content: "one" },
        { id: "b", type: "bulletListItem", content: "two" },
        { id: "c", type: "paragraph", content: "three" },
      ],
    });
    await caretAtEnd("b");
    await chord(CONTROL, "a");
    await keys("q");
    const doc = await savedDoc("page-one", (d) => d.length === 1);
    expect(text(doc[0])).toBe("q");
  });

  it("shows no formatting toolbar over a chart alone, and shows it over a chart and a paragraph", async () => {
    await openEditor({
      "page-one": [
        { id: "p", type: "paragraph", content: "text" },
        { id: "chart", type: "chart" },
      ],
    });
    // A chart starts as a plain box and draws once near the view: click the drawn chart.
    await app.element('[data-id="chart"] .fv-chart-host svg');
    await app.click('[data-id="chart"] .fv-chart-host');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(await app.session.findAll(".bn-formatting-toolbar")).toHaveLength(0);
    await caretAtEnd("p");
    await chord(CONTROL, "a");
    await app.element(".bn-formatting-toolbar");
    // The chart keeps its spec untouched.
    const stored = JSON.parse(pageText("page-one")) as Doc;
    expect(stored[1].props).toBeUndefined();
  });

  it("inserts an emoji and a space from the emoji menu", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph" }] });
    await app.click('[data-id="p"] .bn-inline-content');
    await keys(":smile");
    // The grid follows the query as it is typed: wait until it has settled.
    let previous = "";
    await until("the emoji grid to settle", async () => {
      const now = await app.session.execute<string>(
        `return [...document.querySelectorAll(".bn-frimousse-emoji")].map((e) => e.textContent).join("")`,
      );
      const settled = now !== "" && now === previous;
      previous = now;
      return settled;
    });
    // The grid re-renders its cells freely, so the first emoji is clicked where it is drawn.
    const at = await until("the highlighted emoji", () =>
      app.session.execute<{ x: number; y: number } | null>(
        `const cell = document.querySelector(".bn-frimousse-emoji[aria-selected]");
         if (!cell) return null;
         const r = cell.getBoundingClientRect();
         return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      ).then((found) => found ?? undefined),
    );
    await app.session.actions([
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x: at.x, y: at.y },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ]);
    await releaseInput();
    const doc = await savedDoc("page-one", (d) => text(d[0]).length > 0 && !text(d[0]).startsWith(":"));
    expect(text(doc[0])).toMatch(/^\p{Extended_Pictographic}\uFE0F? $/u);
  });
});
