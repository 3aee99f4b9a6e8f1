// Workspaces written straight to disk and opened in the real shell the way a user does:
// File, Open workspace, the folder chosen in the native dialog, then a page from the tree.
// Page files are read back from disk, so a test sees exactly what the host stored.

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll } from "vitest";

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

/** A manifest's tree node; the title is the id in capitals unless given. */
export interface TreeNode {
  id: string;
  title: string;
  kind: string;
  icon?: string;
  tags?: string[];
  cover?: string;
  children: TreeNode[];
}

export const page = (id: string, children: TreeNode[] = [], extra: Partial<TreeNode> = {}): TreeNode => ({
  id,
  title: id.toUpperCase(),
  kind: "page",
  children,
  ...extra,
});

export const folder = (id: string, children: TreeNode[] = [], extra: Partial<TreeNode> = {}): TreeNode => ({
  ...page(id, children, extra),
  kind: "folder",
});

interface Paragraph {
  type: "paragraph";
  content: { type: "text"; text: string; styles: object }[];
  children: never[];
}

/** A paragraph block holding one plain run of text. */
export function paragraph(text: string): Paragraph;
export function paragraph(text: string, id: string): Paragraph & { id: string };
export function paragraph(text: string, id?: string): Paragraph {
  return { ...(id === undefined ? {} : { id }), type: "paragraph", content: [{ type: "text", text, styles: {} }], children: [] };
}

/** Writes a workspace's manifest and page files into `dir`. */
function writeTree(dir: string, manifest: object, files: Record<string, unknown>): void {
  mkdirSync(join(dir, "pages"), { recursive: true });
  writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, ...manifest }, null, 2));
  for (const [id, content] of Object.entries(files)) writeFileSync(pageFile(dir, id), JSON.stringify(content));
}

/**
 * The workspaces of one spec file, each in a folder of its own under the system's temporary
 * folder (outside the app's home, so they outlive a relaunch), all removed once the file is done.
 * Each gets its own name unless given, so waiting for the name in the top bar waits for that one.
 */
export function scratchWorkspaces(prefix: string) {
  const parents: string[] = [];
  let count = 0;
  afterAll(() => {
    for (const parent of parents.splice(0)) rmSync(parent, { recursive: true, force: true });
  });
  const emptyFolder = (): string => {
    const parent = mkdtempSync(join(tmpdir(), `fv-${prefix}-`));
    parents.push(parent);
    return parent;
  };
  return {
    /** An empty folder removed with the workspaces, for files that are not one (archives, sources). */
    folder: emptyFolder,
    /** A workspace named `name` with `pages` as its tree and `files` as its page files. */
    write(pages: readonly TreeNode[] | readonly object[], files: Record<string, unknown> = {}, name = `${prefix}${++count}`): string {
      const dir = join(emptyFolder(), name);
      writeTree(dir, { pages }, files);
      return dir;
    },
  };
}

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
  const node = (page: WorkspacePage) => ({ ...page, kind: "page", children: [] });
  const trashed = trash.map((page, index) => ({ node: node(page), parentId: null, index, deletedAt: 1 }));
  writeTree(dir, { pages: pages.map(node), trash: trashed }, Object.fromEntries(pages.map((page) => [page.id, docs[page.id] ?? []])));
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
