// The page editor as a user feels it, on pages of a workspace opened in the shell.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { until } from "../harness/processes";
import { treeRow } from "../harness/workspacePages";
import { CONTROL, ENTER, editorPage, text, type Doc } from "./editorPage";

const TAB = "\uE004";
const SHIFT = "\uE008";
const DELETE = "\uE017";
const ARROW_DOWN = "\uE015";

let app: App;
const { openEditor, openPage, keys, chord, caretAtEnd, savedDoc, pageText, releaseInput } = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

describe("the page editor", () => {
  it("saves a keystroke made right before switching to another page", async () => {
    await openEditor({ "page-one": [{ id: "p1", type: "paragraph", content: "Hello" }] });
    await caretAtEnd("p1");
    await keys("X");
    await app.click(treeRow("page-two"));
    const doc = await savedDoc("page-one");
    expect(text(doc[0])).toBe("HelloX");
    // Written back complete: every member of the block is there.
    expect(doc[0]).toMatchObject({ id: "p1", type: "paragraph", children: [] });
    expect(doc[0].props).toEqual({ textColor: "default", backgroundColor: "default", textAlignment: "left" });
  });

  it("opens a page without saving it, and undo does not empty it", async () => {
    await openEditor({ "page-one": [{ id: "p1", type: "paragraph", content: "Hello" }, { id: "p2", type: "paragraph", content: "World" }] });
    const written = pageText("page-one");
    await caretAtEnd("p2");
    await new Promise((resolve) => setTimeout(resolve, 900));
    expect(pageText("page-one")).toBe(written);
    await chord(CONTROL, "z");
    await keys("!");
    const doc = await savedDoc("page-one");
    expect(doc.map(text)).toEqual(["Hello", "World!"]);
  });

  it("loads partial blocks with ids filled in", async () => {
    await openEditor({ "page-one": [{ type: "paragraph", content: "no id" }, { type: "heading" }] });
    await caretAtEnd(await app.session.execute<string>(`return document.querySelector(".bn-block[data-id]").dataset.id`));
    await keys("Z");
    const doc = await savedDoc("page-one");
    expect(doc[0].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(text(doc[0])).toBe("no idZ");
    expect(doc[1]).toMatchObject({ type: "heading", props: { level: 1, isToggleable: false }, content: [], children: [] });
  });

  it("places a slash-menu hint in an empty paragraph (same id), or after a block with text", async () => {
    await openEditor({ "page-one": [{ id: "h", type: "heading", content: "Title" }, { id: "empty", type: "paragraph" }] });
    await app.click('[data-id="empty"] .bn-inline-content');
    await keys("/hin");
    const item = await app.waitForText(".bn-suggestion-menu-item", /Hint/);
    expect(item).toMatch(/Hint/);
    await keys(ENTER);
    await app.element('[data-id="empty"] [data-content-type="hint"]');
    let doc = await savedDoc("page-one", (d) => d[1]?.type === "hint");
    expect(doc[1]).toMatchObject({ id: "empty", type: "hint", props: { style: "info" }, content: [] });
    // On a block with text, the hint goes after it and the text stays.
    await caretAtEnd("h");
    await keys(" /hint");
    await app.waitForText(".bn-suggestion-menu-item", /Hint/);
    await keys(ENTER);
    doc = await savedDoc("page-one", (d) => d.length === 3);
    expect(doc.map((b) => [b.type, text(b)])).toEqual([
      ["heading", "Title "],
      ["hint", ""],
      ["hint", ""],
    ]);
    expect(doc[0].id).toBe("h");
  });

  it("adds lines to a hint with Enter and leaves it on an empty last line", async () => {
    await openEditor({
      "page-one": [
        { id: "hint", type: "hint", content: "abc" },
        { id: "blank", type: "hint" },
      ],
    });
    await caretAtEnd("hint");
    await keys(ENTER);
    let doc = await savedDoc("page-one", (d) => text(d[0]) === "abc\n");
    expect(doc).toHaveLength(2);
    // The web view draws no caret on the empty last line, so the hint draws one on its second line.
    const caretLine = await app.session.execute<string>(
      `const card = document.querySelector('[data-id="hint"] .fv-hint-caret');
       return card ? card.style.getPropertyValue("--fv-caret-line").trim() : "none"`,
    );
    expect(caretLine).toBe("1");
    await keys(ENTER, "z");
    doc = await savedDoc("page-one", (d) => d.length === 3 && text(d[1]) === "z");
    expect(doc.map((b) => [b.id, b.type, text(b)])).toEqual([
      ["hint", "hint", "abc"],
      [doc[1].id, "paragraph", "z"],
      ["blank", "hint", ""],
    ]);
    // In an empty hint, Enter makes a paragraph after it and leaves the hint.
    await app.click('[data-id="blank"] .bn-inline-content');
    await keys(ENTER, "q");
    doc = await savedDoc("page-one", (d) => d.length === 4);
    expect(doc.slice(2).map((b) => [b.type, text(b)])).toEqual([
      ["hint", ""],
      ["paragraph", "q"],
    ]);
  });

  it("inserts a page link and a space from the @ menu", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "See " }] });
    await caretAtEnd("p");
    await keys("@Meet");
    await app.waitForText(".bn-suggestion-menu-item", /Meeting notes/);
    await keys(ENTER, "x");
    const doc = await savedDoc("page-one", (d) => JSON.stringify(d).includes('" x"'));
    expect(doc[0].content).toEqual([
      { type: "text", text: "See ", styles: {} },
      { type: "pageLink", props: { pageId: "page-two", label: "Meeting notes" } },
      { type: "text", text: " x", styles: {} },
    ]);
    expect(await app.text('[data-id="p"] .page-link-chip .page-link-label')).toBe("Meeting notes");
  });

  it("shows a link to a page in the bin as missing, and a live title otherwise", async () => {
    await openEditor(
      {
        "page-one": [
        {
          id: "p",
          type: "paragraph",
          content: [
            { type: "pageLink", props: { pageId: "page-binned", label: "Old page" } },
            { type: "text", text: " and ", styles: {} },
            { type: "pageLink", props: { pageId: "page-two", label: "Stale label" } },
          ],
        },
      ],
      },
      "page-one",
      { trash: [{ id: "page-binned", title: "Old page" }] },
    );
    const missing = await app.element(".page-link-chip.missing");
    const title = await app.session.execute<string>(`return document.querySelector(".page-link-chip.missing").title`);
    expect(title).toBe("Linked page was deleted");
    expect(await app.session.text(missing)).toContain("Old page");
    expect(await app.text('.page-link-chip[data-page-id="page-two"] .page-link-label')).toBe("Meeting notes");
    // Renamed in the tree: the chip follows, the stored label does not change.
    await app.session.actions([
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: await app.element(treeRow("page-two")), x: 0, y: 0, duration: 0 }],
      },
    ]);
    await app.click(`${treeRow("page-two")} [data-testid="row-rename"]`);
    await app.element('[data-testid="rename-field"]');
    await keys("Minutes", ENTER);
    await app.waitForText('.page-link-chip[data-page-id="page-two"] .page-link-label', "Minutes");
    expect(pageText("page-one")).toContain("Stale label");
    // Clicking the live chip opens its page.
    await app.click('.page-link-chip[data-page-id="page-two"]');
    await app.element(`${treeRow("page-two")}[aria-selected="true"]`);
  });

  it("keeps superscript and subscript set on one run across a reload", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "abc" }] });
    await caretAtEnd("p");
    await chord(CONTROL, "a");
    await app.click('[data-test="superscript"]');
    await app.click('[data-test="subscript"]');
    await savedDoc("page-one", (d) => JSON.stringify(d).includes("subscript"));
    // The window reopens the workspace it had open; the page is opened again from the tree.
    await app.reload();
    await openPage("page-one");
    const stored = await savedDoc("page-one");
    expect(stored[0].content).toEqual([{ type: "text", text: "abc", styles: { superscript: true, subscript: true } }]);
    const nested = await app.session.execute<boolean>(
      `return !!document.querySelector('[data-id="p"] sup sub, [data-id="p"] sub sup')`,
    );
    expect(nested).toBe(true);
  });

  it("turns a py fence into a highlighted Python block", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph" }] });
    await app.click('[data-id="p"] .bn-inline-content');
    await keys("```py ", "def f():", ENTER, "x = 1");
    const doc = await savedDoc("page-one", (d) => d[0]?.type === "codeBlock" && text(d[0]).includes("x = 1"));
    expect(doc[0].props).toEqual({ language: "python" });
    // Highlighting arrives once the grammar has loaded: coloured token spans inside the code.
    await until("highlighted tokens", async () =>
      app.session.execute<boolean>(
        `return document.querySelectorAll('[data-id="p"] code span[style*="color"]').length > 1`,
      ),
    );
    expect(await app.text('[data-block-id="p"] .code-lang-trigger')).toMatch(/Python/);
    // Drawn dark whatever the theme, never spell-checked.
    const look = await app.session.execute<[string, string | null]>(
      `const box = document.querySelector('[data-id="p"] [data-content-type="codeBlock"]');
       return [getComputedStyle(box).backgroundColor, box.getAttribute("spellcheck")]`,
    );
    expect(look).toEqual(["rgb(13, 17, 23)", "false"]);
  });

  it("follows the code-block editing rules: Tab, Enter, leaving by Enter or Shift+Enter, Delete when empty", async () => {
    await openEditor({
      "page-one": [
        { id: "c", type: "codeBlock", props: { language: "text" }, content: "x" },
        { id: "e", type: "codeBlock", props: { language: "text" } },
      ],
    });
    await caretAtEnd("c");
    await keys(TAB, "y", ENTER, ENTER);
    let doc = await savedDoc("page-one", (d) => text(d[0]) === "x  y\n\n");
    // Enter at the end after two line breaks drops them and moves on to the next block.
    await keys(ENTER, "z");
    doc = await savedDoc("page-one", (d) => text(d[1]) === "z");
    expect(doc.map((b) => [b.type, text(b)])).toEqual([
      ["codeBlock", "x  y"],
      ["codeBlock", "z"],
    ]);
    // Shift+Enter leaves the code for a new paragraph right after it.
    await caretAtEnd("c");
    await chord(SHIFT, ENTER);
    await keys("p");
    doc = await savedDoc("page-one", (d) => d.length === 3);
    expect(doc.map((b) => [b.type, text(b)])).toEqual([
      ["codeBlock", "x  y"],
      ["paragraph", "p"],
      ["codeBlock", "z"],
    ]);
    // Delete in an empty code block removes it.
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "a" }, { id: "e", type: "codeBlock" }] });
    await caretAtEnd("a");
    await keys(ARROW_DOWN, DELETE);
    doc = await savedDoc("page-one", (d) => !d.some((b) => b.id === "e"));
    expect(doc.map((b) => b.type)).not.toContain("codeBlock");
  });

  it("remembers line numbers for one of two code blocks when the page is opened again", async () => {
    await openEditor({
      "page-one": [
        { id: "c1", type: "codeBlock", props: { language: "text" }, content: "a\n\nb" },
        { id: "c2", type: "codeBlock", props: { language: "text" }, content: "x" },
      ],
    });
    await app.element('[data-block-id="c1"] .code-ln-btn');
    await app.session.execute(`document.querySelector('[data-block-id="c1"] .code-ln-btn').click()`);
    await app.element('[data-id="c1"] .fv-linenums');
    const rows = await until("three gutter rows", async () => {
      const found = await app.session.execute<{ n: string; top: number }[]>(
        `return [...document.querySelectorAll('[data-block-id="c1"] .code-gutter-row')].map((r) => ({ n: r.textContent, top: parseFloat(r.style.top) }))`,
      );
      return found.length === 3 ? found : undefined;
    });
    expect(rows.map((r) => r.n)).toEqual(["1", "2", "3"]);
    // The empty middle line sits one line step below the first (within rounding of line boxes).
    expect(Math.abs(rows[1].top - rows[0].top - (rows[2].top - rows[1].top))).toBeLessThan(2);
    expect(rows[1].top - rows[0].top).toBeGreaterThan(10);
    await openPage("page-two");
    await openPage("page-one");
    await app.element('[data-id="c1"] .fv-linenums');
    expect(await app.session.findAll('[data-id="c2"] .fv-linenums')).toHaveLength(0);
    expect(await app.session.execute<string>(`return localStorage.getItem("fv2:lnums:page-one")`)).toBe('["c1"]');
    expect(await app.session.execute<string | null>(`return localStorage.getItem("fv2:lnums:page-two")`)).toBeNull();
  });

  it("inserts a hint after the block under the pointer from the context menu", async () => {
    await openEditor({ "page-one": [{ id: "a", type: "paragraph", content: "first" }, { id: "b", type: "paragraph", content: "second" }] });
    const target = await app.element('[data-id="a"] .bn-inline-content');
    await app.rightClick(target);
    await releaseInput();
    await app.click('[data-testid="ctx-insert"]');
    await app.click('[data-testid="ctx-insert-hint"]');
    const doc = await savedDoc("page-one", (d) => d.length === 3);
    expect(doc.map((b) => b.type)).toEqual(["paragraph", "hint", "paragraph"]);
  });
});

describe("one editor for every page", () => {
  const pages = {
    "page-one": [{ id: "p1", type: "paragraph", content: "Hello" }],
    "page-two": [{ id: "q1", type: "paragraph", content: "World" }],
  };

  /** Clicks a page's row without waiting for anything first, then waits until its block shows. */
  async function switchTo(page: string, blockId: string) {
    await app.click(treeRow(page));
    await until(`the editor of ${page}`, () =>
      app.session.execute<boolean>(`return !!document.querySelector('[data-testid="page-column"] .bn-editor [data-id="${blockId}"]')`),
    );
  }

  it("writes what is typed on each side of a quick switch into that page's own file", async () => {
    await openEditor(pages);
    await caretAtEnd("p1");
    await keys("x");
    await switchTo("page-two", "q1");
    await caretAtEnd("q1");
    await keys("y");
    expect(text((await savedDoc("page-two"))[0])).toBe("Worldy");
    expect(text((await savedDoc("page-one"))[0])).toBe("Hellox");
    await switchTo("page-one", "p1");
    await caretAtEnd("p1");
    await keys("z");
    expect(text((await savedDoc("page-one", (doc) => text(doc[0]) !== "Hellox"))[0])).toBe("Helloxz");
    expect(pageText("page-one")).not.toContain("World");
    expect(pageText("page-two")).not.toContain("Hello");
  });

  it("leaves the next page alone when Ctrl+Z follows a switch, and undoes typing there", async () => {
    await openEditor(pages);
    const two = pageText("page-two");
    await caretAtEnd("p1");
    await keys("x");
    await switchTo("page-two", "q1");
    await caretAtEnd("q1");
    await chord(CONTROL, "z");
    await new Promise((resolve) => setTimeout(resolve, 900));
    expect(pageText("page-two")).toBe(two);
    await app.waitForText('[data-id="q1"] .bn-inline-content', "World");
    expect(text((await savedDoc("page-one"))[0])).toBe("Hellox");
    await keys("y");
    await app.waitForText('[data-id="q1"] .bn-inline-content', "Worldy");
    await chord(CONTROL, "z");
    await app.waitForText('[data-id="q1"] .bn-inline-content', "World");
  });
});

describe("the page editor's surroundings", () => {
  it("finishes a pending save when the host asks before closing", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "draft" }] });
    await caretAtEnd("p");
    await keys("z");
    await app.waitForText('[data-id="p"] .bn-inline-content', "draftz");
    await app.session.executeAsync(`const done = arguments[0]; window.flushPendingSaves().then(() => done(null));`);
    // Stored once the flush has answered, with no waiting beyond it.
    const saved = pageText("page-one");
    expect(saved, saved).toContain("draftz");
  });

  it("loads the highlighter only when a code block needs it", async () => {
    // The highlighter's module marks the moment it is evaluated.
    const loaded = () => app.session.execute<unknown[]>(`return performance.getEntriesByName("fv:highlighter-loaded")`);
    await openEditor({ "page-one": [{ id: "p", type: "paragraph", content: "ordinary" }, { id: "h", type: "hint", content: "note" }] });
    await app.element('[data-id="h"] .fv-hint');
    expect(await loaded()).toEqual([]);
    await openEditor({ "page-one": [{ id: "c", type: "codeBlock", props: { language: "yml" }, content: "a: 1" }] });
    await until("the highlighter", async () => (await loaded()).length === 1);
  });

  it("keeps a code block's highlighting while the text around it changes, and redoes it for a new language", async () => {
    await openEditor({
      "page-one": [
        { id: "p", type: "paragraph", content: "Before" },
        { id: "c", type: "codeBlock", props: { language: "javascript" }, content: "def f(): return 'x' # note" },
      ],
    });
    const tokens = () => app.session.execute<string>(`return document.querySelector('[data-id="c"] code').innerHTML`);
    await until("javascript highlighting", async () =>
      app.session.execute<boolean>(`return document.querySelectorAll('[data-id="c"] code span[style*="color"]').length > 1`),
    );
    const javascript = await tokens();
    await caretAtEnd("p");
    await keys(" and more");
    await savedDoc("page-one", (d) => text(d[0]) === "Before and more");
    expect(await tokens()).toBe(javascript);
    await app.click('[data-block-id="c"] .code-lang-trigger');
    await app.session.execute(
      `[...document.querySelectorAll(".code-lang-menu .code-lang-option")].find((o) => o.textContent === "Python").click()`,
    );
    await until("python highlighting", async () => {
      const html = await tokens();
      return html !== javascript && html.includes("color");
    });
  });

  it("shows a stored alias by its text, highlights it, and stores the key chosen in the picker", async () => {
    await openEditor({ "page-one": [{ id: "c", type: "codeBlock", props: { language: "yml" }, content: "name: x" }] });
    await app.waitForText('[data-block-id="c"] .code-lang-trigger', /^yml/);
    await until("yaml highlighting", async () =>
      app.session.execute<boolean>(`return document.querySelectorAll('[data-id="c"] code span[style*="color"]').length > 0`),
    );
    await app.click('[data-block-id="c"] .code-lang-trigger');
    const names = await app.session.execute<string[]>(
      `return [...document.querySelectorAll(".code-lang-menu .code-lang-option")].map((o) => o.textContent)`,
    );
    expect(names).not.toContain("Mermaid");
    expect(names).not.toContain("Chart");
    expect(names).toContain("YAML");
    await app.session.execute(
      `[...document.querySelectorAll(".code-lang-menu .code-lang-option")].find((o) => o.textContent === "YAML").click()`,
    );
    const doc = await savedDoc("page-one", (d) => d[0]?.props?.language === "yaml");
    expect(doc[0].props).toEqual({ language: "yaml" });
    await app.waitForText('[data-block-id="c"] .code-lang-trigger', /^YAML/);
  });

  it("changes a hint's style from its icon's menu", async () => {
    await openEditor({ "page-one": [{ id: "h", type: "hint", props: { style: "bogus" }, content: "careful" }] });
    await app.element('[data-id="h"] .fv-hint[data-hint-style="info"]');
    const title = await app.session.execute<string>(`return document.querySelector('[data-id="h"] .fv-hint-iconbtn').title`);
    expect(title).toBe("Info hint — click to change style");
    await app.click('[data-id="h"] .fv-hint-iconbtn');
    await app.click('[data-id="h"] .fv-hint-menu-item[data-style="warning"]');
    await app.element('[data-id="h"] .fv-hint[data-hint-style="warning"]');
    const doc = await savedDoc("page-one", (d) => d[0]?.props?.style === "warning");
    expect(text(doc[0])).toBe("careful");
  });

  it("speaks German in the editor's menus when the interface is German", async () => {
    await openEditor({ "page-one": [{ id: "p", type: "paragraph" }] });
    await app.session.execute(`localStorage.setItem("fv2:settings", JSON.stringify({ language: "de" }))`);
    try {
      await app.reload();
      await openPage("page-one");
      await app.click('[data-id="p"] .bn-inline-content');
      await keys("/");
      const titles = await until("the slash menu", async () => {
        const found = await app.session.execute<string[]>(
          `return [...document.querySelectorAll(".bn-suggestion-menu-item")].map((i) => i.textContent)`,
        );
        return found.length ? found : undefined;
      });
      expect(titles.join(" ")).toMatch(/Überschrift/);
      expect(titles.join(" ")).toMatch(/Hinweis/);
      expect(titles.join(" ")).toMatch(/Datendiagramm/);
    } finally {
      await app.session.execute(`localStorage.removeItem("fv2:settings")`);
    }
  });
});
