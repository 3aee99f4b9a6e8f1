// Keys the page editor answers itself, where users press them: in tables, in the code
// block's language picker, and in the menus that must stay inside the window.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { CONTROL, END, editorPage, text, type Doc } from "./editorPage";

const TAB = "\uE004";
const DOWN = "\uE015";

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
