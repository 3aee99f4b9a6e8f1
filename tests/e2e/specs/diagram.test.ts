// Diagram blocks in the real app: what they draw, how their editor stores the
// source in the workspace folder, and what a hostile source can't do.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DIAGRAM_TEMPLATES } from "../../../ui/editor/visuals/diagramTemplates";
import { App } from "../harness/app";
import { until } from "../harness/processes";
import { openPage as openDiagramPage, openWorkspace, paragraph, storedPage, writeWorkspace } from "../harness/workspacePages";

const BACKSPACE = "\uE003";
const CONTROL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";

const template = (key: string) => DIAGRAM_TEMPLATES.find((entry) => entry.key === key)!.source;
const GANTT = template("gantt");
const FLOWCHART = template("flowchart");

type Block = { id: string; type: string; props?: Record<string, unknown>; content?: unknown; children: Block[] };
const diagram = (id: string, source: string): Block => ({ id, type: "diagram", props: { source }, children: [] });

/** The one page of each diagram workspace. */
const PAGES = [{ id: "d", title: "Diagrams" }];

const storedBlocks = (dir: string): Block[] => storedPage<Block[]>(dir, "d") ?? [];

let app: App;

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

/** A workspace holding one page "d" with these blocks, open on that page. */
async function openPage(blocks: Block[]): Promise<string> {
  const dir = writeWorkspace(app, { d: blocks }, { pages: PAGES });
  await openWorkspace(app, dir);
  await openDiagramPage(app, "d");
  return dir;
}

async function chord(modifier: string, key: string) {
  await app.session.actions([
    {
      type: "key",
      id: "kb",
      actions: [
        { type: "keyDown", value: modifier },
        { type: "keyDown", value: key },
        { type: "keyUp", value: key },
        { type: "keyUp", value: modifier },
      ],
    },
  ]);
  await app.session["call"]("DELETE", "/actions");
}

const box = (id: string) => `[data-id="${id}"] [data-visual="diagram"]`;

/** The drawn SVG of a block once it has one, as its id and markup. */
async function drawn(id: string, differentFrom?: string): Promise<{ id: string; markup: string }> {
  return until(`the diagram of ${id}`, async () => {
    const svg = await app.session.execute<{ id: string; markup: string } | null>(
      `const svg = document.querySelector(arguments[0] + " .fv-visual-svg > svg");
       return svg ? { id: svg.id, markup: svg.outerHTML } : null;`,
      box(id),
    );
    return svg && svg.markup.includes("<g") && svg.id !== differentFrom ? svg : undefined;
  });
}

const errorText = (id: string) =>
  app.session.execute<string | null>(`return document.querySelector(arguments[0] + " .fv-visual-error")?.textContent ?? null`, box(id));

/** Opens a block's editor the way a user does: pointer over the picture, then the pencil. */
async function openEditor(id: string) {
  await app.session.actions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [{ type: "pointerMove", origin: await app.element(`${box(id)} .fv-visual-stage`), x: 0, y: 0, duration: 0 }],
    },
  ]);
  await app.click(`${box(id)} .fv-visual-editbtn`);
  await until("the source area focused", () =>
    app.session.execute<boolean>(`return document.activeElement?.matches(arguments[0] + " textarea.fv-visual-source") ?? false`, box(id)),
  );
}

describe("diagram blocks", () => {
  it("draw their source as an SVG with the renderer's numbered ids", async () => {
    await openPage([paragraph("Above", "p"), diagram("dg", "graph TD; A-->B")]);
    const svg = await drawn("dg");
    expect(svg.id).toMatch(/^fv-mmd-\d+$/);
    // Drawn in the theme's colours, handed over as plain rgb() values.
    expect(svg.markup).toMatch(/<style>[^<]*fill:rgb\(\d+, \d+, \d+\)/);
    expect(await errorText("dg")).toBeNull();
  });

  it("keep the last picture under the first error line while the source is broken, and clear it when it's whole", async () => {
    const dir = await openPage([diagram("dg", "graph TD; A-->B")]);
    const before = await drawn("dg");
    await openEditor("dg");
    expect(await app.session.execute<number>(`return document.activeElement.selectionStart`)).toBe("graph TD; A-->B".length);
    await app.typeKeys(BACKSPACE);
    const line = await until("the error line", async () => (await errorText("dg")) || undefined);
    expect(line).not.toContain("\n");
    expect(line.length).toBeGreaterThan(0);
    // The good picture stays above the error, untouched.
    expect((await drawn("dg")).markup).toBe(before.markup);
    const look = await app.session.execute<{ font: string; color: string; danger: string }>(
      `const error = document.querySelector(arguments[0] + " .fv-visual-error");
       const probe = document.createElement("span");
       probe.style.color = "var(--destructive)";
       error.appendChild(probe);
       const danger = getComputedStyle(probe).color;
       probe.remove();
       return { font: getComputedStyle(error).fontFamily, color: getComputedStyle(error).color, danger };`,
      box("dg"),
    );
    expect(look.color).toBe(look.danger);
    expect(look.font).toMatch(/mono|Cascadia|Consolas/i);

    await app.typeKeys("C");
    await drawn("dg", before.id);
    await until("the error cleared", async () => (await errorText("dg")) === null);
    // The typing went into the source, never into the page around it.
    await app.typeKeys(ESCAPE);
    await until("the edited source saved", async () => storedBlocks(dir)[0]?.props?.source === "graph TD; A-->C");
    expect(storedBlocks(dir)).toHaveLength(1);
  });

  it("store exactly the chosen template's source when closed with Escape", async () => {
    const dir = await openPage([diagram("dg", "graph TD; A-->B"), paragraph("Below", "p")]);
    await drawn("dg");
    await openEditor("dg");
    const labels = await app.session.execute<string[]>(
      `return [...document.querySelectorAll(arguments[0] + " .fv-visual-panel [data-template]")].map((b) => b.textContent)`,
      box("dg"),
    );
    expect(labels).toEqual(["Flowchart", "Sequence", "Mind map", "State", "ER", "Gantt", "Pie"]);
    await app.click(`${box("dg")} [data-template="gantt"]`);
    expect(await app.session.execute<string>(`return document.querySelector(arguments[0] + " textarea").value`, box("dg"))).toBe(GANTT);
    await app.click(`${box("dg")} textarea.fv-visual-source`);
    await app.typeKeys(ESCAPE);
    await until("the panel closed", async () =>
      app.session.execute<boolean>(`return !document.querySelector(arguments[0] + " .fv-visual-panel")`, box("dg")),
    );
    await until("the Gantt source saved", async () => storedBlocks(dir)[0]?.props?.source === GANTT);
    expect(storedBlocks(dir)[1]).toMatchObject({ id: "p", type: "paragraph" });
    await drawn("dg");

    // The store is one step of the editor's history.
    await app.click('[data-id="p"] .bn-inline-content');
    await chord(CONTROL, "z");
    await until("the undone source saved", async () => storedBlocks(dir)[0]?.props?.source === "graph TD; A-->B");
    await chord(CONTROL, "y");
    await until("the redone source saved", async () => storedBlocks(dir)[0]?.props?.source === GANTT);
  });

  it("come from the slash menu with the Flowchart and draw it", async () => {
    const dir = await openPage([paragraph("", "p")]);
    await app.click('[data-id="p"] .bn-inline-content');
    await app.typeKeys("/mermaid");
    await app.waitForText(".bn-suggestion-menu-item", /Diagram/);
    await app.typeKeys(ENTER);
    const id = await until("the diagram block", () =>
      app.session.execute<string | null>(`return document.querySelector('[data-content-type="diagram"]')?.closest("[data-id]")?.dataset.id ?? null`),
    );
    expect((await drawn(id)).markup).toContain("Decision");
    await until("the diagram saved", async () => storedBlocks(dir).some((b) => b.type === "diagram" && b.props?.source === FLOWCHART));
  });

  it("keep a paste into the source to the source: the page takes none of it", async () => {
    const dir = await openPage([diagram("dg", "graph TD; A-->B"), paragraph("Below", "p")]);
    await drawn("dg");
    await openEditor("dg");
    const taken = await app.session.execute<boolean>(
      `const transfer = new DataTransfer();
       transfer.setData("text/plain", "pasted words");
       const event = new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true });
       document.querySelector(arguments[0] + " textarea.fv-visual-source").dispatchEvent(event);
       return event.defaultPrevented;`,
      box("dg"),
    );
    // The page would cancel the text area's own paste and insert the words as blocks of its own.
    expect(taken).toBe(false);
    await app.typeKeys(ESCAPE);
    await until("the panel closed", async () =>
      app.session.execute<boolean>(`return !document.querySelector(arguments[0] + " .fv-visual-panel")`, box("dg")),
    );
    const text = await app.session.execute<string>(`return document.querySelector(".bn-editor").innerText`);
    expect(text).not.toContain("pasted words");
    expect(storedBlocks(dir).map((block) => block.id)).toEqual(["dg", "p"]);
  });

  it("tell the renderer's error with the line as the user counts it, and what it expected", async () => {
    const source = ["graph TD", "  A --> B", "  B --> C", "  C --> D", "  D --> E", "  E -->"].join("\n");
    const underFrontMatter = ["---", "title: Plan", "---", "graph TD", "  A --> B", "  B -->"].join("\n");
    await openPage([diagram("six", source), diagram("fm", underFrontMatter)]);
    const six = await until("the error", async () => (await errorText("six")) || undefined);
    expect(six).toMatch(/^Parse error on line 6: Expecting .*got 'EOF'$/);
    expect(await until("the second error", async () => (await errorText("fm")) || undefined)).toMatch(/^Parse error on line 6: /);
  });

  it("draw the Gantt template at the page's width, with its text as large as the page's small print", async () => {
    await openPage([diagram("g", GANTT)]);
    await drawn("g");
    const look = await app.session.execute<{ scale: number; smallest: number; widthShare: number }>(
      `const svg = document.querySelector(arguments[0] + " .fv-visual-svg > svg");
       const stage = document.querySelector(arguments[0] + " .fv-visual-stage");
       const shown = svg.getBoundingClientRect().width;
       const drawnWidth = svg.viewBox.baseVal.width;
       const heights = [...svg.querySelectorAll("text")].filter((t) => t.textContent.trim()).map((t) => t.getBoundingClientRect().height);
       return { scale: shown / drawnWidth, smallest: Math.min(...heights), widthShare: shown / (stage.clientWidth - 16) };`,
      box("g"),
    );
    // Drawn for the width it is shown at, so nothing is scaled down to fit.
    expect(look.scale).toBeGreaterThan(0.97);
    expect(look.widthShare).toBeGreaterThan(0.9);
    // Every label, the day labels under the bars included, at least 12 px on screen (each text box is taller than its font).
    expect(look.smallest).toBeGreaterThanOrEqual(13);

    // The page narrows (the page width setting): the chart is drawn again for the new width.
    const widths = () =>
      app.session.execute<{ drawn: number; stage: number }>(
        `const svg = document.querySelector(arguments[0] + " .fv-visual-svg > svg");
         return { drawn: svg.viewBox.baseVal.width, stage: document.querySelector(arguments[0] + " .fv-visual-stage").clientWidth - 16 };`,
        box("g"),
      );
    const before = await widths();
    const pageWidth = async (choice: string) => {
      await app.click('[data-testid="topbar-file"]');
      await app.click('[data-testid="file-settings"]');
      await app.click(`[data-testid="setting-width-${choice}"]`);
      await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: ESCAPE }, { type: "keyUp", value: ESCAPE }] }]);
      await until("the settings closed", async () => ((await app.session.findAll('[data-testid="settings-dialog"]')).length === 0 ? true : undefined));
    };
    await pageWidth("narrow");
    const after = await until("the chart drawn for the new width", async () => {
      const now = await widths();
      return now.stage < before.stage && Math.abs(now.drawn - now.stage) <= 16 ? now : undefined;
    });
    expect(after.drawn).toBeLessThan(before.drawn);
    await pageWidth("wide");
  });

  it("draw every template", async () => {
    await openPage(DIAGRAM_TEMPLATES.map((entry) => diagram(entry.key, entry.source)));
    for (const entry of DIAGRAM_TEMPLATES) {
      await drawn(entry.key);
      expect(await errorText(entry.key)).toBeNull();
    }
  });

  it("draw the Flowchart for an empty source and open it in the editor", async () => {
    await openPage([diagram("dg", "")]);
    const svg = await drawn("dg");
    expect(svg.markup).toContain("Decision");
    await openEditor("dg");
    expect(await app.session.execute<string>(`return document.activeElement.value`)).toBe(FLOWCHART);
  });

  it("run nothing a label or a click directive carries", async () => {
    const source = [
      "flowchart LR",
      '  A["<img src=x onerror=window.__fvRan=1>"] --> B[Two]',
      "  click A call __fvClicked()",
      '  click B href "javascript:window.__fvRan=2"',
    ].join("\n");
    await app.session.execute(`window.__fvRan = undefined; window.__fvClicked = () => { window.__fvRan = 3; };`);
    await openPage([diagram("dg", source)]);
    const svg = await drawn("dg");
    expect(svg.markup).not.toMatch(/<img|onerror=|javascript:/i);
    for (const node of await app.session.findAll(`${box("dg")} .node`)) await app.session.click(node).catch(() => undefined);
    expect(await app.session.execute(`return document.querySelectorAll(".fv-visual img").length`)).toBe(0);
    expect(await app.session.execute(`return window.__fvRan ?? null`)).toBeNull();
  });

  it("draw again in the other palette when the theme switches", async () => {
    await openPage([diagram("dg", "graph TD; A-->B")]);
    const before = await drawn("dg");
    const dark = await app.session.execute<boolean>(`return document.querySelector(".app").classList.contains("dark")`);
    await app.click('[data-testid="theme-toggle"]');
    const after = await drawn("dg", before.id);
    expect(await app.session.execute<boolean>(`return document.querySelector(".app").classList.contains("dark")`)).toBe(!dark);
    const neutral = (svg: { id: string; markup: string }) => svg.markup.replaceAll(svg.id, "ID");
    expect(neutral(after)).not.toBe(neutral(before));
    await app.click('[data-testid="theme-toggle"]');
    await drawn("dg", after.id);
  });

  it("far down a long page, draw only once the reader comes near", async () => {
    const filler = Array.from({ length: 220 }, (_, n) => paragraph(`Paragraph ${n}`, `p${n}`));
    await openPage([diagram("top", "graph TD; A-->B"), ...filler, diagram("far", "graph TD; X-->Y")]);
    await drawn("top");
    await app.element(`${box("far")} .fv-visual-loading`);
    expect(await app.session.execute<boolean>(`return !!document.querySelector(arguments[0] + " .fv-visual-svg")`, box("far"))).toBe(false);
    await app.session.execute(`document.querySelector(arguments[0]).scrollIntoView()`, box("far"));
    await drawn("far");
  });
});
