// Workspaces written straight to disk and opened in the real shell the way a user does:
// File, Open workspace, the folder chosen in the native dialog, then a page from the tree.
// Page files are read back from disk, so a test sees exactly what the host stored.

import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { App } from "./app";
import { until } from "./processes";

export interface WorkspacePage {
  id: string;
  title: string;
  icon?: string;
}

/** The pages every editor test workspace holds, in tree order. */
export const EDITOR_PAGES: readonly WorkspacePage[] = [
  { id: "page-one", title: "Project plan", icon: "📘" },
  { id: "page-two", title: "Meeting notes" },
  { id: "page-three", title: "Bench page" },
];

let made = 0;

/**
 * A fresh workspace folder inside the app's home, holding `pages` at the top level with the given
 * documents (pages without one are written empty). Each gets its own name, so waiting for the
 * name in the top bar waits for that one.
 */
export function writeWorkspace(
  app: App,
  docs: Record<string, unknown[]>,
  { pages = EDITOR_PAGES, trash = [] as WorkspacePage[] } = {},
): string {
  const dir = join(app.home.path, "workspaces", `pages${++made}`);
  mkdirSync(join(dir, "pages"), { recursive: true });
  const node = (page: WorkspacePage) => ({ ...page, kind: "page", children: [] });
  const trashed = trash.map((page, index) => ({ node: node(page), parentId: null, index, deletedAt: 1 }));
  writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages: pages.map(node), trash: trashed }, null, 2));
  for (const page of pages) writeFileSync(pageFile(dir, page.id), JSON.stringify(docs[page.id] ?? []));
  return dir;
}

export const pageFile = (dir: string, id: string) => join(dir, "pages", `${id}.json`);

/** The page's document as stored on disk now; undefined while the file is absent or half written. */
export function storedPage<T = unknown[]>(dir: string, id: string): T | undefined {
  try {
    return JSON.parse(readFileSync(pageFile(dir, id), "utf8")) as T;
  } catch {
    return undefined;
  }
}

export async function openWorkspace(app: App, dir: string) {
  await app.answerDialog(dir);
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-open-workspace"]');
  await app.waitForText('[data-testid="workspace-name"]', dir.split("/").pop()!);
}

export const treeRow = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;

/** Opens a page from the tree and waits until its editor is up. */
export async function openPage(app: App, id: string) {
  await app.click(treeRow(id));
  await app.element(`${treeRow(id)}[aria-selected="true"]`);
  await until(`the editor of ${id}`, () =>
    app.session.execute<boolean>(`return !!document.querySelector('[data-testid="page-column"] .bn-editor')`),
  );
}
