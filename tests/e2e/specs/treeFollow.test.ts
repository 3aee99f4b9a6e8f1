// The sidebar tree of a large workspace in the real app: it opens with its
// folders closed, follows a page opened from search, and after a restart shows
// the folders and the scroll offset the user left.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, until } from "../harness/processes";
import { paragraph, type TreeNode as Node } from "../harness/workspacePages";

const FOLDERS = 30;
const PER_FOLDER = 10;

/**
 * 30 folders of 10 pages each (more nodes than a small workspace has), and in
 * the last folder's last page a subpage "deep", many rows down once it shows.
 */
function bigTree(): Node[] {
  return Array.from({ length: FOLDERS }, (_, f) => ({
    id: `f${f}`,
    title: `Folder ${f}`,
    kind: "folder",
    children: Array.from({ length: PER_FOLDER }, (_, p) => ({
      id: `p${f}_${p}`,
      title: `Page ${f}.${p}`,
      kind: "page",
      children: f === FOLDERS - 1 && p === PER_FOLDER - 1 ? [{ id: "deep", title: "Deep page", kind: "page", children: [] }] : [],
    })),
  }));
}

const row = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;

/** Whether the row is drawn and wholly inside the tree's scrolled box. */
function rowInSight(app: App, id: string): Promise<boolean> {
  return app.session.execute<boolean>(
    `const row = document.querySelector('[data-testid="tree-row"][data-id="' + arguments[0] + '"]');
     const tree = document.querySelector('[data-testid="page-tree"]');
     if (!row || !tree) return false;
     const r = row.getBoundingClientRect();
     const t = tree.getBoundingClientRect();
     return r.height > 0 && r.top >= t.top - 0.5 && r.bottom <= t.bottom + 0.5;`,
    id,
  );
}

const treeScroll = (app: App) => app.session.execute<number>(`return document.querySelector('[data-testid="page-tree"]').scrollTop;`);

/** The disclosure state of each row, "open" or "closed"; "hidden" for a row not drawn (inside a closed folder, or out of sight). */
function folderStates(app: App, ids: string[]): Promise<string[]> {
  return app.session.execute<string[]>(
    `return arguments[0].map((id) => {
       const row = document.querySelector('[data-testid="tree-row"][data-id="' + id + '"]');
       return !row ? "hidden" : row.getAttribute("aria-expanded") === "true" ? "open" : "closed";
     });`,
    ids,
  );
}

describe(`the sidebar tree of a large workspace (${engine})`, () => {
  const home = new Home();
  let app: App;
  let dir: string;

  beforeAll(async () => {
    app = await App.launch({ home });
    dir = join(home.path, "workspaces", "big-tree");
    mkdirSync(join(dir, "pages"), { recursive: true });
    writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages: bigTree() }, null, 2));
    await app.answerDialog(dir);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-open-workspace"]');
    await app.waitForText('[data-testid="workspace-name"]', "big-tree");
  });

  afterAll(async () => {
    await app?.quit();
  });

  it("opens the first time with its folders closed", async () => {
    await app.element(row("f0"));
    expect(await folderStates(app, ["f0", "f1", "f2", "p0_0"])).toEqual(["closed", "closed", "closed", "hidden"]);
    // Rows far down are not drawn: the tree's height tells how many rows it holds, one a folder.
    const rows = await app.session.execute<number>(
      `const tree = document.querySelector('[data-testid="page-tree"]');
       return Math.round(tree.scrollHeight / tree.querySelector('[data-testid="tree-row"]').getBoundingClientRect().height);`,
    );
    expect(rows).toBe(FOLDERS);
  });

  it("shows a deep page opened from search in the tree, and does not move for a row already in sight", async () => {
    const text = "a needle in the tree";
    await app.invoke("save_page", { path: dir, id: "deep", content: JSON.stringify([paragraph(text)]), title: "Deep page", text, links: [] });
    await app.click('[data-testid="search-field"]');
    await app.typeKeys("needle");
    await app.click('[data-testid="search-hit"]');
    await until("the deep page's row in sight", async () => (await rowInSight(app, "deep")) || undefined);
    expect(await folderStates(app, [`f${FOLDERS - 1}`, `p${FOLDERS - 1}_${PER_FOLDER - 1}`])).toEqual(["open", "open"]);
    expect(await treeScroll(app)).toBeGreaterThan(0);

    // A click on a row in sight opens its page where it is.
    const before = await treeScroll(app);
    const neighbour = `p${FOLDERS - 1}_${PER_FOLDER - 2}`;
    expect(await rowInSight(app, neighbour)).toBe(true);
    await app.click(row(neighbour));
    await until("the neighbour open", async () => (await app.session.findAll(`${row(neighbour)}.fv-selected`)).length === 1 || undefined);
    expect(await treeScroll(app)).toBe(before);
  });

  it("keeps the folders opened and closed and the scroll offset after a restart", async () => {
    await app.session.execute(`document.querySelector('[data-testid="page-tree"]').scrollTop = 0;`);
    for (const id of ["f0", "f1", "f2", "f1"]) await app.click(`${row(id)} [data-testid="tree-toggle"]`);
    expect(await folderStates(app, ["f0", "f1", "f2", "f3"])).toEqual(["open", "closed", "open", "closed"]);
    // The open page stays in sight, so the restart has no reason to scroll to it.
    await app.click(row("p2_0"));
    await app.session.execute(`document.querySelector('[data-testid="page-tree"]').scrollTop = 56;`);
    await until("the page open and the tree scrolled", async () => ((await rowInSight(app, "p2_0")) && (await treeScroll(app)) === 56) || undefined);

    app = await app.restart();

    await app.waitForText('[data-testid="workspace-name"]', "big-tree");
    await app.element(`${row("p2_0")}.fv-selected`);
    expect(await folderStates(app, ["f0", "f1", "f2", "f3", "f4"])).toEqual(["open", "closed", "open", "closed", "closed"]);
    expect(await treeScroll(app)).toBe(56);
  });
});
