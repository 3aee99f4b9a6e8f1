// Chart blocks as a user meets them in a workspace: inserted from the slash menu,
// drawn, edited in their data table, saved through the host, redrawn with the theme.

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { until } from "../harness/processes";
import { page, paragraph, scratchWorkspaces } from "../harness/workspacePages";
import { CONTROL, ENTER, END, editorPage, type Doc } from "./editorPage";

const workspaces = scratchWorkspaces("charts");
const workspace = () => workspaces.write([page("p")], { p: [paragraph("Sales")] }, "charts");

/** The spec text of the first chart in the page file, once there is one. */
function storedSpec(dir: string): string | undefined {
  const blocks = JSON.parse(readFileSync(join(dir, "pages", "p.json"), "utf8")) as { type: string; props?: { spec?: string } }[];
  return blocks.find((block) => block.type === "chart")?.props?.spec;
}

const CHART_SVG = '[data-content-type="chart"] .fv-chart-host svg';

describe(`chart blocks (${engine})`, () => {
  let app: App;
  const { keys } = editorPage(() => app);
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  const chartMarkup = () =>
    app.session.execute<string>(`return document.querySelector(arguments[0])?.outerHTML ?? ""`, CHART_SVG);

  it("draws a chart from the slash menu, and redraws it after a cell edit saved through the host and after switching to dark", async () => {
    const dir = workspace();
    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', "charts");
    await app.click('[data-testid="tree-row"][data-id="p"]');
    await app.click('.editor-wrap [data-content-type="paragraph"] .bn-inline-content');
    await keys(END, ENTER, "/plot");
    await app.waitForText(".bn-suggestion-menu-item", /Chart/);
    await keys(ENTER);

    // Drawn as SVG with one bar shape per value, and stored indented as a new chart is.
    await until("the chart's bars", async () => (await chartMarkup()).split("<path").length > 6);
    const inserted = await until("the chart on disk", async () => storedSpec(dir));
    expect(JSON.parse(inserted)).toMatchObject({ type: "bar", data: { columns: ["Label", "Series A", "Series B"] } });
    expect(inserted).toBe(JSON.stringify(JSON.parse(inserted), null, 2));
    const lightDark = await app.session.execute<boolean>("return document.getElementById('root').classList.contains('dark')");
    const drawn = await chartMarkup();

    // The edit button shows while the pointer is over the stage.
    const stage = await app.element('[data-content-type="chart"] .fv-visual-stage');
    await app.session.actions([
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: stage, x: 0, y: 0, duration: 0 }],
      },
    ]);
    await app.click('[data-content-type="chart"] .fv-visual-editbtn');
    await app.click(".fv-chart-table tbody tr:first-child td:nth-child(2) input");
    await keys(END, "0");

    // The typed text is stored as it is, the whole spec compact, and the picture follows.
    const edited = await until("the edited cell on disk", async () => {
      const spec = storedSpec(dir);
      return spec && JSON.parse(spec).data.rows[0][1] === "40" ? spec : undefined;
    });
    expect(edited).toBe(JSON.stringify(JSON.parse(edited)));
    await until("the chart to redraw", async () => (await chartMarkup()) !== drawn);
    // The key went to the cell, not the page: the paragraph and the chart are all there is.
    const blocks = JSON.parse(readFileSync(join(dir, "pages", "p.json"), "utf8")) as { type: string }[];
    expect(blocks.map((block) => block.type).slice(0, 2)).toEqual(["paragraph", "chart"]);

    // The first series in the other theme's palette.
    const [before, after] = lightDark ? ["57, 135, 229", "42, 120, 214"] : ["42, 120, 214", "57, 135, 229"];
    const colour = (rgb: string) => new RegExp(`rgb\\(${rgb.replace(/, /g, ",\\s*")}\\)|#${rgb.split(", ").map((c) => Number(c).toString(16).padStart(2, "0")).join("")}`, "i");
    expect(await chartMarkup()).toMatch(colour(before));
    await app.click('[data-testid="theme-toggle"]');
    await until("the chart in the other palette", async () => colour(after).test(await chartMarkup()));
    expect(await chartMarkup()).not.toMatch(colour(before));
  });
});

describe(`chart blocks on the editor page (${engine})`, () => {
  let app: App;
  const { openEditor, chord, caretAtEnd, savedDoc, releaseInput } = editorPage(() => app);
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("inserts a chart from the context menu, adds a series from its panel, and undo takes the series back", async () => {
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "first" }] });
    await app.rightClick(await app.element('[data-id="a"] .bn-inline-content'));
    await releaseInput();
    await app.click('[data-testid="ctx-insert"]');
    await app.click('[data-testid="ctx-insert-chart"]');
    await app.element('[data-content-type="chart"] .fv-chart-host svg');
    const stage = await app.element('[data-content-type="chart"] .fv-visual-stage');
    await app.session.actions([
      { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: stage, x: 0, y: 0, duration: 0 }] },
    ]);
    await app.click('[data-content-type="chart"] .fv-visual-editbtn');
    await app.click('.fv-visual-panel [data-action="add-series"]');
    const columns = (doc: Doc) => (JSON.parse(String(doc[1]?.props?.spec ?? "{}")).data?.columns ?? []) as string[];
    let doc = await savedDoc("page-one", (d) => columns(d).length === 4);
    expect(columns(doc)).toEqual(["Label", "Series A", "Series B", "Series C"]);
    expect(await app.session.execute<string[]>(`return [...document.querySelectorAll(".fv-chart-table th input")].map((f) => f.value)`)).toEqual(
      columns(doc),
    );
    await caretAtEnd("a");
    await chord(CONTROL, "z");
    doc = await savedDoc("page-one", (d) => columns(d).length === 3);
    expect(doc.map((block) => block.type)).toEqual(["paragraph", "chart"]);
    await until("the table without the series", async () =>
      (await app.session.findAll(".fv-chart-table th input")).length === 3,
    );
  });
});
