// Keys the page editor answers itself, where users press them: in tables, in the code
// block's language picker, and in the menus that must stay inside the window.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { CONTROL, END, editorPage, text, type Doc } from "./editorPage";

const TAB = "\uE004";
const DOWN = "\uE015";
const DOWN_KEY = DOWN;
const ENTER_KEY = "\uE007";

let app: App;
const { openEditor, keys, chord, savedDoc } = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

const table = (id: string, rows: string[][]) => ({ id, type: "table", content: { type: "tableContent", rows: rows.map((cells) => ({ cells })) } });
type Rows = { rows: { cells: { content: { text?: string }[] }[] }[] };
const cells = (block: Doc[number] | undefined) =>
  (block?.content as Rows).rows.map((row) => row.cells.map((cell) => cell.content.map((run) => run.text ?? "").join("")));

/** Puts the caret at the end of a table cell's text, cells counted across rows. */
async function caretInCell(tableId: string, cell: number) {
  const found = await app.session.findAll(`[data-id="${tableId}"] td`);
  await app.session.click(found[cell]!);
  await keys(END);
}

describe("a table", () => {
  it("gets a new row from Tab in its last cell, and Down below a table that ends the page writes in a new paragraph", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "top" }, table("t", [["a", "b"], ["c", "d"]])] });
    await caretInCell("t", 3);
    await keys(TAB, "e");
    let doc = await savedDoc("page-one", (d) => cells(d[1]).length === 3 && cells(d[1])[2]![0] === "e");
    expect(cells(doc[1])).toEqual([["a", "b"], ["c", "d"], ["e", ""]]);
    await keys(DOWN, "below");
    doc = await savedDoc("page-one", (d) => d.length === 3 && text(d[2]) === "below");
    expect(doc.map((block) => block.type)).toEqual(["paragraph", "table", "paragraph"]);
    expect(cells(doc[1])).toEqual([["a", "b"], ["c", "d"], ["e", ""]]);
  });

  it("ends at a new paragraph below it for Ctrl+End when it ends the page", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "top" }, table("t", [["a", "b"], ["c", "d"]])] });
    await caretInCell("t", 0);
    await chord(CONTROL, END);
    await keys("z");
    const doc = await savedDoc("page-one", (d) => d.length === 3);
    expect(doc.map((block) => block.type)).toEqual(["paragraph", "table", "paragraph"]);
    expect(text(doc[2])).toBe("z");
    expect(cells(doc[1])).toEqual([["a", "b"], ["c", "d"]]);
  });
});

const ESCAPE = "\uE00C";

/** The code text of the block as the page file holds it. */
const code = (doc: Doc, id: string) => text(doc.find((block) => block.id === id));

describe("the code block's language list", () => {
  it("keeps the keys while open: typing filters, Enter picks, Escape closes, and the code gets the keys back", async () => {
    await openEditor({ "page-one": [{ id: "c", type: "codeBlock", props: { language: "text" }, content: "def greet():" }] });
    await app.click('[data-id="c"] code');
    await keys(END);
    await app.click('[data-block-id="c"] [data-testid="code-lang-trigger"]');
    await app.element('[data-testid="code-lang-search"]');
    await keys("py");
    const options = () => app.session.execute<string[]>(`return [...document.querySelectorAll(".code-lang-option")].map((o) => o.textContent)`);
    expect(await options()).toEqual(["Python"]);
    await keys(ENTER_KEY);
    let doc = await savedDoc("page-one", (d) => d[0]?.props?.language === "python");
    expect(code(doc, "c")).toBe("def greet():");
    expect(await app.session.findAll(".code-lang-menu")).toHaveLength(0);
    // The caret is back where it was in the code.
    await keys(" pass");
    doc = await savedDoc("page-one", (d) => code(d, "c") === "def greet(): pass");

    await app.click('[data-block-id="c"] [data-testid="code-lang-trigger"]');
    await app.element('[data-testid="code-lang-search"]');
    await keys("ru", DOWN_KEY, ESCAPE);
    expect(await app.session.findAll(".code-lang-menu")).toHaveLength(0);
    await keys("!");
    doc = await savedDoc("page-one", (d) => code(d, "c") === "def greet(): pass!");
    expect(doc[0]?.props?.language).toBe("python");
  });
});

/** Scrolls the page so that the block ends at the bottom of the window's view of the page. */
async function toWindowBottom(blockId: string) {
  await app.session.execute(`document.querySelector('[data-id="' + arguments[0] + '"]').scrollIntoView({ block: "end" })`, blockId);
  await new Promise((resolve) => setTimeout(resolve, 150));
}

/** Where a pop-up and the control it opened from are, and how much of the pop-up the window shows. */
const placement = (popup: string, control: string) =>
  app.session.execute<{ top: number; bottom: number; controlTop: number; windowBottom: number; rows: number }>(
    `const popup = document.querySelector(arguments[0]).getBoundingClientRect();
     const control = document.querySelector(arguments[1]).getBoundingClientRect();
     const frame = document.querySelector(".app").getBoundingClientRect();
     const rows = [...document.querySelectorAll(arguments[0] + " [role=option], " + arguments[0] + " [role=menuitem]")]
       .filter((row) => { const r = row.getBoundingClientRect(); return r.top >= popup.top - 1 && r.bottom <= popup.bottom + 1; }).length;
     return { top: popup.top, bottom: popup.bottom, controlTop: control.top, windowBottom: frame.bottom, rows };`,
    popup,
    control,
  );

describe("menus near the window's bottom", () => {
  const filler = (prefix: string, count: number) => Array.from({ length: count }, (_, index) => ({ id: `${prefix}${index}`, type: "paragraph", content: `line ${index}` }));

  it("open the language list upward, all of it in sight", async () => {
    await openEditor({ "page-one": [...filler("a", 40), { id: "c", type: "codeBlock", props: { language: "text" }, content: "x = 1" }, ...filler("b", 40)] });
    await toWindowBottom("c");
    await app.click('[data-block-id="c"] [data-testid="code-lang-trigger"]');
    await app.element('[data-testid="code-lang-search"]');
    const place = await placement(".code-lang-menu", '[data-block-id="c"] [data-testid="code-lang-trigger"]');
    expect(place.bottom).toBeLessThanOrEqual(place.controlTop);
    expect(place.bottom).toBeLessThanOrEqual(place.windowBottom);
    expect(place.top).toBeGreaterThanOrEqual(0);
    expect(place.rows).toBeGreaterThan(6);
    await keys(ESCAPE);
  });

  it("open the hint's style menu upward, all of it in sight", async () => {
    await openEditor({ "page-one": [...filler("a", 40), { id: "h", type: "hint", props: { style: "info" }, content: "careful" }, ...filler("b", 40)] });
    await toWindowBottom("h");
    await app.click('[data-id="h"] .fv-hint-iconbtn');
    await app.element('[data-id="h"] .fv-hint-menu');
    const place = await placement('[data-id="h"] .fv-hint-menu', '[data-id="h"] .fv-hint-iconbtn');
    expect(place.bottom).toBeLessThanOrEqual(place.controlTop);
    expect(place.bottom).toBeLessThanOrEqual(place.windowBottom);
    expect(place.rows).toBe(4);
    await app.click('[data-id="h"] .fv-hint-menu-item[data-style="danger"]');
    await savedDoc("page-one", (d) => d.find((block) => block.id === "h")?.props?.style === "danger");
  });
});
