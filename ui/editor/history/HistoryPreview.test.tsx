import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import { translateIn } from "../../foundations/translate";
import type { Block } from "../document";
import { compareVersions } from "./compareVersions";
import { changeNotes, changeSummary, HistoryPreview, type HistoryPreviewMode } from "./HistoryPreview";

afterEach(cleanup);

const run = (text: string, styles = {}) => ({ type: "text" as const, text, styles });
const p = (id: string, text: string): Block => ({ id, type: "paragraph", props: {}, content: [run(text)], children: [] });
const item = (id: string, text: string, children: Block[] = []): Block => ({ id, type: "bulletListItem", props: {}, content: [run(text)], children });

const VERSION: Block[] = [
  { id: "h", type: "heading", props: { level: 1 }, content: [run("Plan")], children: [] },
  p("a", "The quick brown fox"),
  p("gone", "Dropped later"),
  item("x", "one"),
];
const CURRENT: Block[] = [
  { id: "h", type: "heading", props: { level: 1 }, content: [run("Plan")], children: [] },
  p("a", "The slow brown fox"),
  item("x", "one"),
  item("y", "two"),
];

function show(version: Block[], current: Block[], mode: HistoryPreviewMode, language = "en") {
  return render(
    <LanguageContext.Provider value={language}>
      <HistoryPreview version={version} current={current} mode={mode} />
    </LanguageContext.Provider>,
  );
}

/** The element's text as a sighted reader sees it: without the words meant for screen readers. */
function visibleText(element: Element): string {
  const copy = element.cloneNode(true) as Element;
  copy.querySelectorAll(".fv-history-sr").forEach((hidden) => hidden.remove());
  return copy.textContent ?? "";
}

describe("HistoryPreview", () => {
  it("marks added, removed and changed blocks and words, and sums them up", () => {
    const { container } = show(VERSION, CURRENT, "changes");
    expect(screen.getByRole("status").textContent).toBe("3 changes (1 added, 1 removed, 1 changed)");
    const changed = container.querySelector('[data-change="changed"]')!;
    expect(visibleText(changed)).toBe("The quickslow brown fox");
    expect(changed.querySelector("del")!.textContent).toBe("removed: quick");
    expect(changed.querySelector("ins")!.textContent).toBe("added: slow");
    expect(visibleText(changed.querySelector("del")!)).toBe("quick");
    const removed = container.querySelector('[data-change="removed"]')!;
    expect(removed.querySelector("del p")!.textContent).toBe("Dropped later");
    expect(removed.querySelector(".fv-history-sr")!.textContent).toBe("removed: ");
    const added = container.querySelector('li[data-change="added"]')!;
    expect(added.querySelector("ins")!.textContent).toBe("two");
    expect(added.querySelector(".fv-history-sr")!.textContent).toBe("added: ");
    // The removed block stands where it stood: after the changed paragraph, before the list.
    const order = [...container.querySelectorAll("[data-change]")].map((element) => element.getAttribute("data-change"));
    expect(order).toEqual(["unchanged", "changed", "removed", "unchanged", "added"]);
    expect(container.querySelectorAll("ul > li")).toHaveLength(2);
  });

  it("announces a moved block, and a changed one that moved as both", () => {
    const { container } = show([p("a", "A"), p("b", "B"), p("c", "C")], [p("c", "C!"), p("a", "A"), p("b", "B")], "changes");
    const first = container.querySelector(".fv-history-block")!;
    expect(first.getAttribute("data-change")).toBe("changed");
    expect(first.className).toContain("fv-history-moved-too");
    expect(first.querySelector(".fv-history-sr")!.textContent).toBe("changed, moved: ");
    cleanup();
    const { container: moved } = show([p("a", "A"), p("b", "B")], [p("b", "B"), p("a", "A")], "changes");
    expect(moved.querySelector('[data-change="moved"] .fv-history-sr')!.textContent).toBe("moved: ");
    expect(screen.getByRole("status").textContent).toBe("1 change (1 moved)");
  });

  it("shows the version alone, without marks or a summary", () => {
    const { container } = show(VERSION, CURRENT, "version");
    expect(screen.queryByRole("status")).toBeNull();
    expect(container.querySelectorAll("ins, del, .fv-history-sr")).toHaveLength(0);
    expect(container.querySelector("p")!.textContent).toBe("The quick brown fox");
    expect(screen.getByText("Dropped later")).toBeTruthy();
    expect(screen.queryByText("two")).toBeNull();
  });

  it("says so when nothing changed", () => {
    show(VERSION, VERSION, "changes");
    expect(screen.getByRole("status").textContent).toBe("No changes");
  });

  it("is read-only by construction", () => {
    const blocks: Block[] = [
      { id: "c", type: "checkListItem", props: { checked: true }, content: [run("done")], children: [] },
      { id: "l", type: "paragraph", content: [{ type: "link", href: "https://example.org/", content: [run("site")] }], children: [] },
    ];
    const { container } = show(blocks, [], "changes");
    expect(container.querySelectorAll("[contenteditable]")).toHaveLength(0);
    // Links do not navigate: the web view would leave the app.
    expect(container.querySelectorAll("a")).toHaveLength(0);
    expect(screen.getByText("site").closest("[title]")!.getAttribute("title")).toBe("https://example.org/");
    const box = screen.getByRole("checkbox") as HTMLInputElement;
    expect(box.checked).toBe(true);
    expect(box.disabled).toBe(true);
    expect(container.querySelectorAll("button, textarea, select, [tabindex]")).toHaveLength(0);
  });

  it("speaks German", () => {
    const { container } = show(VERSION, CURRENT, "changes", "de");
    expect(screen.getByRole("status").textContent).toBe("3 Änderungen (1 hinzugefügt, 1 entfernt, 1 geändert)");
    expect(screen.getByRole("region", { name: "Seitenversion" })).toBeTruthy();
    expect(container.querySelector('[data-change="changed"] ins')!.textContent).toBe("hinzugefügt: slow");
    expect(container.querySelector('[data-change="removed"] .fv-history-sr')!.textContent).toBe("entfernt: ");
    expect(changeSummary({ added: 0, removed: 0, moved: 1, changed: 0 }, (key, values) => translateIn("de", key, values))).toBe(
      "1 Änderung (1 verschoben)",
    );
  });

  it("takes a translation given to it over the interface language", () => {
    render(
      <LanguageContext.Provider value="en">
        <HistoryPreview version={VERSION} current={CURRENT} mode="changes" translate={(key, values) => translateIn("de", key, values)} />
      </LanguageContext.Provider>,
    );
    expect(screen.getByRole("status").textContent).toMatch(/^3 Änderungen/);
  });

  it("draws every kind of block", () => {
    const photo = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==";
    const blocks: Block[] = [
      { id: "h2", type: "heading", props: { level: 2 }, content: [run("Section")], children: [] },
      { id: "h9", type: "heading", props: { level: 9 }, content: [run("Deep")], children: [] },
      { id: "n1", type: "numberedListItem", props: { start: 3 }, content: [run("third")], children: [item("n1a", "nested")] },
      { id: "n2", type: "numberedListItem", props: {}, content: [run("fourth")], children: [] },
      { id: "q", type: "quote", props: {}, content: [run("Said ", {}), run("loudly", { bold: true })], children: [] },
      { id: "k", type: "codeBlock", props: { language: "ts" }, content: [run("const x = 1;\nx++;")], children: [] },
      {
        id: "t",
        type: "table",
        props: {},
        content: {
          type: "tableContent",
          columnWidths: [null, null],
          headerRows: 1,
          rows: [
            {
              cells: [
                { type: "tableCell", content: [run("Name")] },
                { type: "tableCell", content: [run("Size")] },
              ],
            },
            {
              cells: [
                { type: "tableCell", content: [run("apple")] },
                { type: "tableCell", content: [run("3")] },
              ],
            },
          ],
        },
        children: [],
      },
      { id: "i", type: "image", props: { url: photo, caption: "A cat", name: "cat.png" }, children: [] },
      { id: "v", type: "video", props: { url: "https://example.org/v.mp4", name: "clip.mp4" }, children: [] },
      { id: "w", type: "hint", props: { style: "warning" }, content: [run("Careful")], children: [] },
      { id: "d", type: "diagram", props: { source: "graph TD\n  A-->B" }, children: [] },
      { id: "c", type: "chart", props: { spec: '{"type":"bar"}' }, children: [] },
      {
        id: "l",
        type: "paragraph",
        content: [
          run("See "),
          { type: "pageLink", props: { pageId: "p1", label: "Budget" } },
          { type: "pageLink", props: { pageId: "p2", label: "" } },
        ],
        children: [],
      },
      { id: "r", type: "divider", props: {}, children: [] },
      { id: "z", type: "kanban", props: {}, children: [] },
    ];
    const { container } = show(blocks, [], "version");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Section");
    expect(screen.getByRole("heading", { level: 6 }).textContent).toBe("Deep");
    const list = container.querySelector("ol")!;
    expect(list.getAttribute("start")).toBe("3");
    expect(list.children).toHaveLength(2);
    expect(
      within(list.children[0] as HTMLElement)
        .getByText("nested")
        .closest("ul"),
    ).toBeTruthy();
    expect(container.querySelector("blockquote strong")!.textContent).toBe("loudly");
    expect(container.querySelector('pre[data-language="ts"] code')!.textContent).toBe("const x = 1;\nx++;");
    expect([...container.querySelectorAll("th")].map((cell) => cell.textContent)).toEqual(["Name", "Size"]);
    expect([...container.querySelectorAll("td")].map((cell) => cell.textContent)).toEqual(["apple", "3"]);
    const picture = screen.getByRole("img", { name: "A cat" }) as HTMLImageElement;
    expect(picture.getAttribute("src")).toBe(photo);
    expect(screen.getByRole("figure", { name: "Video" }).textContent).toBe("Video: clip.mp4");
    expect(screen.getByRole("note", { name: "Warning" }).textContent).toBe("Careful");
    expect(within(screen.getByRole("figure", { name: "Diagram" })).getByText(/A-->B/).tagName).toBe("CODE");
    expect(within(screen.getByRole("figure", { name: "Chart" })).getByText('{"type":"bar"}')).toBeTruthy();
    expect([...container.querySelectorAll(".fv-history-pagelink")].map((chip) => chip.textContent)).toEqual(["Budget", "Untitled"]);
    expect(container.querySelectorAll("hr")).toHaveLength(1);
    expect(screen.getByRole("group", { name: "Unknown block (kanban)" })).toBeTruthy();
    expect(screen.getByRole("note", { name: "" }).textContent).toContain("(kanban)");
  });

  it("marks a replaced picture, a changed table cell and a changed diagram", () => {
    const table = (size: string): Block => ({
      id: "t",
      type: "table",
      props: {},
      content: {
        type: "tableContent",
        columnWidths: [null],
        rows: [
          {
            cells: [
              { type: "tableCell", content: [run("apple")] },
              { type: "tableCell", content: [run(size)] },
            ],
          },
        ],
      },
      children: [],
    });
    const older: Block[] = [
      { id: "i", type: "image", props: { url: "data:image/png;base64,AAAA", caption: "old" }, children: [] },
      table("3"),
      { id: "d", type: "diagram", props: { source: "graph TD\n A-->B" }, children: [] },
    ];
    const newer: Block[] = [
      { id: "i", type: "image", props: { url: "data:image/png;base64,BBBB", caption: "old" }, children: [] },
      table("4"),
      { id: "d", type: "diagram", props: { source: "graph TD\n A-->C" }, children: [] },
    ];
    const { container } = show(older, newer, "changes");
    expect(container.querySelector("del img")!.getAttribute("src")).toBe("data:image/png;base64,AAAA");
    expect(container.querySelector("ins img")!.getAttribute("src")).toBe("data:image/png;base64,BBBB");
    const cell = container.querySelector("td.fv-history-cell-changed")!;
    expect(visibleText(cell)).toBe("34");
    expect(cell.querySelector("del")!.textContent).toBe("removed: 3");
    const diagram = screen.getByRole("figure", { name: "Diagram" });
    expect(diagram.querySelector("del")!.textContent).toBe("removed: B");
    expect(diagram.querySelector("ins")!.textContent).toBe("added: C");
  });

  it.each<[string, Block, Block, string[]]>([
    ["a text edit shows itself", p("a", "one"), p("a", "two"), []],
    ["a new block type", p("a", "one"), { ...p("a", "one"), type: "heading" }, ["Block type changed"]],
    ["bold text", p("a", "one"), { ...p("a", "one"), content: [run("one", { bold: true })] }, ["Formatting changed"]],
    ["a colour", p("a", "one"), { ...p("a", "one"), props: { backgroundColor: "red" } }, ["Formatting changed"]],
    [
      "a check mark set",
      { ...item("a", "Task"), type: "checkListItem" },
      { ...item("a", "Task"), type: "checkListItem", props: { checked: true } },
      ["Now checked"],
    ],
    [
      "a check mark cleared and a colour",
      { ...item("a", "Task"), type: "checkListItem", props: { checked: true } },
      { ...item("a", "Task"), type: "checkListItem", props: { textColor: "blue" } },
      ["No longer checked", "Formatting changed"],
    ],
    [
      "a replaced picture shows itself",
      { id: "i", type: "image", props: { url: "data:image/png;base64,AA" } },
      { id: "i", type: "image", props: { url: "data:image/png;base64,BB" } },
      [],
    ],
    [
      "a picture's width",
      { id: "i", type: "image", props: { url: "x.png" } },
      { id: "i", type: "image", props: { url: "x.png", previewWidth: 200 } },
      ["Formatting changed"],
    ],
  ])("notes what the marked text cannot show: %s", (_name, older, newer, notes) => {
    const [change] = compareVersions([older], [newer]).blocks;
    expect(change!.kind).toBe("changed");
    expect(changeNotes(change!).map((key) => translateIn("en", key))).toEqual(notes);
    const { container } = show([older], [newer], "changes");
    expect(container.querySelector(".fv-history-note")?.textContent ?? "").toBe(notes.join(" · "));
  });

  it("draws a 2,000-block page", () => {
    const version = Array.from({ length: 2_000 }, (_, i) =>
      i % 5 === 0
        ? item(`b${i}`, `Item ${i} with words`, [item(`c${i}`, `child ${i}`)])
        : p(`b${i}`, `Paragraph ${i} with a few words of text in it`),
    );
    const current = version.filter((_, i) => i % 50 !== 7).map((block, i) => (i % 40 === 3 ? { ...block, content: [run(`Edited ${i}`)] } : block));
    let started = performance.now();
    const view = render(<HistoryPreview version={version} current={current} mode="changes" />);
    const first = performance.now() - started;
    started = performance.now();
    view.rerender(<HistoryPreview version={version} current={current} mode="changes" />);
    const again = performance.now() - started;
    started = performance.now();
    view.rerender(<HistoryPreview version={version} current={current} mode="version" />);
    const plain = performance.now() - started;
    console.log(
      `preview of a 2,000-block page: first render ${first.toFixed(0)} ms, same props again ${again.toFixed(1)} ms, switched to the version alone ${plain.toFixed(0)} ms`,
    );
    expect(view.container.querySelectorAll("[data-change]")).toHaveLength(2_400);
    expect(compareVersions(version, current).total).toBeGreaterThan(0);
  });
});
