// Search, linked references and the page header in the real app: what the
// user types, what the host is asked, and what lands in the workspace folder.

import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App } from "../harness/app";
import { sleep, until } from "../harness/processes";
import { openWorkspace, page, paragraph, scratchWorkspaces, type TreeNode as Node } from "../harness/workspacePages";

const ENTER = "\uE007";

const workspaces = scratchWorkspaces("search");
/** A page titled `title`, with these tags. */
const titled = (id: string, title: string, tags?: string[]) => page(id, [], { title, ...(tags ? { tags } : {}) });

const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
const node = (dir: string, id: string): Node => manifest(dir).pages.find((entry: Node) => entry.id === id);

let app: App;

beforeAll(async () => {
  app = await App.launch();
});

afterAll(async () => {
  await app?.quit();
});

/** Indexes the pages as their saves would, so the search has something to find. */
async function index(dir: string, pages: Record<string, [title: string, text: string]>) {
  for (const [id, [title, text]] of Object.entries(pages)) {
    await app.invoke("save_page", { path: dir, id, content: JSON.stringify([paragraph(text)]), title, text, links: [] });
  }
}

/** Counts the host calls of one command the page makes from now on. */
async function countCalls(command: string) {
  await app.session.execute(
    `const command = arguments[0];
     window.__fvCalls = 0;
     if (!window.__fvFetch) window.__fvFetch = window.fetch;
     window.fetch = (url, init) => {
       if (String(url).endsWith("/" + command)) window.__fvCalls++;
       return window.__fvFetch(url, init);
     };`,
    command,
  );
  return () => app.session.execute<number>("return window.__fvCalls;");
}

const texts = (css: string) => app.session.execute<string[]>(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);`, css);

describe("the search box", () => {
  it("sends one search for three quick characters and hides a hit once its page is in the bin", async () => {
    const dir = workspaces.write([titled("a", "Apples"), titled("b", "Bananas")], {});
    await openWorkspace(app, dir);
    await index(dir, { a: ["Apples", "red apples and green apples"], b: ["Bananas", "apples next to bananas"] });
    const calls = await countCalls("search_pages");
    await app.click('[data-testid="search-field"]');
    await app.typeKeys("app");
    await until("two hits", async () => (await texts('[data-testid="search-hit"]')).length === 2);
    expect(await calls()).toBe(1);
    expect(await texts('[data-testid="search-snippet"] mark')).toContain("apples");

    // Into the bin from the tree, then the same search again: the binned page's hit stays hidden.
    await app.typeKeys("\uE00C");
    const bananas = await app.element('[data-testid="tree-row"][data-id="b"]');
    await app.session.actions([
      { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: bananas, x: 0, y: 0, duration: 0 }] },
    ]);
    await app.click('[data-testid="tree-row"][data-id="b"] [data-testid="row-delete"]');
    await until("B in the bin", async () => (manifest(dir).trash ?? []).length === 1);
    await app.click('[data-testid="search-field"]');
    await app.typeKeys("app");
    await until("one hit", async () => (await texts('[data-testid="search-hit"] .fv-search-title')).join() === "Apples");
    const sent = await countCalls("search_pages");
    await app.typeKeys("\uE003\uE003\uE003bananas");
    await until("the search for bananas", async () => (await sent()) === 1);
    await sleep(300);
    expect(await app.text('[data-testid="search-empty"]')).toBe("No matches");
  });
});

describe("a search that takes its time", () => {
  it("says it is searching until the answer is in, never No matches meanwhile", async () => {
    const dir = workspaces.write([titled("a", "Apples"), titled("b", "Bananas")], {});
    await openWorkspace(app, dir);
    await index(dir, { a: ["Apples", "red apples"], b: ["Bananas", "yellow bananas"] });
    // The host is made slow from the window's side, and every state the list passes through is noted.
    await app.session.execute(
      `if (!window.__fvSlowFetch) window.__fvSlowFetch = window.fetch;
       window.fetch = async (url, init) => {
         if (String(url).endsWith("/search_pages")) await new Promise((done) => setTimeout(done, 900));
         return window.__fvSlowFetch(url, init);
       };
       window.__fvSeen = [];
       const note = () => {
         const shown = document.querySelector('[data-testid="search-pending"], [data-testid="search-empty"], [data-testid="search-count"]');
         const text = shown ? shown.textContent : "";
         if (text && window.__fvSeen[window.__fvSeen.length - 1] !== text) window.__fvSeen.push(text);
       };
       new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });`,
    );
    await app.click('[data-testid="search-field"]');
    await app.typeKeys("zebra");
    await app.waitForText('[data-testid="search-empty"]', "No matches");
    await app.typeKeys("\uE00Capple");
    await app.waitForText('[data-testid="search-count"]', "1 page");
    expect(await app.session.execute<string[]>("return window.__fvSeen;")).toEqual(["Searching…", "No matches", "Searching…", "1 page"]);
    await app.session.execute("window.fetch = window.__fvSlowFetch;");
  });
});

describe("an index that went wrong", () => {
  it("is rebuilt when damaged: the workspace opens, says so once, and search finds its pages again", async () => {
    const dir = workspaces.write([titled("a", "Apples"), titled("b", "Bananas")], {
      a: [paragraph("crunchy orchard fruit")],
      b: [paragraph("yellow orchard fruit")],
    });
    writeFileSync(join(dir, ".fvindex.db"), Buffer.alloc(8192, 0x5a));
    await openWorkspace(app, dir);
    await app.waitForText('[data-testid="error-text"]', "The search index was damaged (file is not a database) and is being rebuilt from your pages; until then search may miss some of them.");
    expect(readFileSync(join(dir, ".fvindex.db.damaged")).length).toBe(8192);
    await app.click('[data-testid="search-field"]');
    await app.typeKeys("orchard");
    await until("both pages found", async () => (await texts('[data-testid="search-hit"] .fv-search-title')).sort().join() === "Apples,Bananas");
  });
});

describe("the page header", () => {
  it("keeps one tag per letter case, and drops the tags field with the last tag", async () => {
    const dir = workspaces.write([titled("a", "Apples", ["draft"])], { a: [paragraph("Apples")] });
    await openWorkspace(app, dir);
    await app.click('[data-testid="tree-row"][data-id="a"]');
    await app.element('[data-testid="page-header"]');
    await app.click('[data-testid="add-tag"]');
    await app.element('[data-testid="tag-field"]');
    await app.typeKeys(`Draft${ENTER}`);
    await sleep(300);
    expect(await texts('[data-testid="tag-chip-text"]')).toEqual(["draft"]);
    expect(node(dir, "a").tags).toEqual(["draft"]);
    await app.click('[data-testid="tag-remove"]');
    await until("the tags gone from the manifest", async () => !("tags" in node(dir, "a")));
  });

  it("stores a cover named Photo.JPG with a lower-case extension", async () => {
    const dir = workspaces.write([titled("a", "Apples")], { a: [paragraph("Apples")] });
    const photo = join(dir, "..", "Photo.JPG");
    // A one-pixel PNG is enough: the name decides the stored extension.
    writeFileSync(photo, Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64"));
    await openWorkspace(app, dir);
    await app.click('[data-testid="tree-row"][data-id="a"]');
    await app.element('[data-testid="page-header"]');
    await app.answerDialog(photo);
    // The header's controls show while the pointer is over the page column.
    const column = await app.element('[data-testid="page-column"]');
    await app.session.actions([
      { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: column, x: 0, y: 0, duration: 0 }] },
    ]);
    await app.click('[data-testid="add-cover"]');
    await app.element('[data-testid="cover-image"]');
    const cover = await until("the cover in the manifest", async () => node(dir, "a").cover);
    expect(cover).toMatch(/^assets\/a-[0-9a-f]{8}\.jpg$/);
    expect(readdirSync(join(dir, "assets"))).toEqual([cover!.slice("assets/".length)]);
  });
});

describe("linked references", () => {
  it("list A under B after a link to B was typed into A and A saved, with the sentence that links", async () => {
    const dir = workspaces.write([titled("a", "Apples"), titled("b", "Bananas")], { a: [{ id: "p", ...paragraph("See ") }], b: [paragraph("Bananas")] });
    await openWorkspace(app, dir);
    await index(dir, { b: ["Bananas", "Bananas"] });
    await app.click('[data-testid="tree-row"][data-id="a"]');
    await app.click('[data-id="p"] .bn-inline-content');
    await app.session.execute(
      `const text = document.querySelector('[data-id="p"] .bn-inline-content').firstChild;
       const range = document.createRange();
       range.setStart(text, text.textContent.length);
       getSelection().removeAllRanges();
       getSelection().addRange(range);`,
    );
    await app.typeKeys("@Banan");
    await app.waitForText(".bn-suggestion-menu-item", /Bananas/);
    await app.typeKeys(ENTER);
    await until("A saved with its link", async () => readFileSync(join(dir, "pages", "a.json"), "utf8").includes('"pageId":"b"'));
    await app.click('[data-testid="tree-row"][data-id="b"]');
    await app.waitForText('[data-testid="backlinks"]', /Linked references/i);
    expect(await texts('[data-testid="backlink-title"]')).toEqual(["Apples"]);
    await app.waitForText('[data-testid="backlink-snippet"]', /^See Bananas/);
  });
});
