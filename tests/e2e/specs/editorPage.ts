// Helpers for driving the page editor where users meet it: a page of a workspace opened in
// the shell, saved through the host into the workspace folder.

import { readFileSync } from "node:fs";

import type { App } from "../harness/app";
import { until } from "../harness/processes";
import { EDITOR_PAGES, openPage, openWorkspace, pageFile, storedPage, writeWorkspace, type WorkspacePage } from "../harness/workspacePages";

export const ENTER = "\uE007";
export const CONTROL = "\uE009";
export const END = "\uE010";

export type Doc = { id?: string; type: string; props?: Record<string, unknown>; content?: unknown; children?: Doc[] }[];

export const text = (block: Doc[number] | undefined) =>
  Array.isArray(block?.content) ? (block.content as { text?: string }[]).map((item) => item.text ?? "").join("") : "";

/** The page editor of the spec file's app (which may be started after this is called), in the real shell. */
export function editorPage(appOf: () => App) {
  let workspace = "";
  // The page files as the test wrote them: a save is any text other than this.
  let written = new Map<string, string>();

  /**
   * Opens a fresh workspace holding the editor test pages with the given documents, from a
   * freshly loaded window with nothing remembered, and shows one of its pages.
   */
  async function openEditor(docs: Record<string, Doc>, page = "page-one", options: { trash?: WorkspacePage[] } = {}) {
    const app = appOf();
    workspace = writeWorkspace(app, docs, options);
    written = new Map(EDITOR_PAGES.map((entry) => [entry.id, pageText(entry.id)]));
    await app.session.execute(`localStorage.clear()`);
    await app.reload();
    await openWorkspace(app, workspace);
    await openPage(app, page);
  }

  // Lets go of every key and button between steps: WebKit's driver otherwise
  // carries modifier state over and later typing loses its Shift.
  async function releaseInput() {
    const app = appOf();
    await app.session["call"]("DELETE", "/actions");
  }

  async function keys(...sequence: string[]) {
    await appOf().typeKeys(...sequence);
    await releaseInput();
  }

  async function chord(modifier: string, key: string) {
    const app = appOf();
    const actions = [
      { type: "keyDown", value: modifier },
      { type: "keyDown", value: key },
      { type: "keyUp", value: key },
      { type: "keyUp", value: modifier },
    ];
    await app.session.actions([{ type: "key", id: "kb", actions }]);
    await releaseInput();
  }

  /** Puts the caret at the end of a block's text. */
  async function caretAtEnd(blockId: string) {
    const app = appOf();
    await app.click(`[data-id="${blockId}"] .bn-inline-content`);
    await keys(END);
  }

  /** The page's document as the editor last saved it to the workspace, once it satisfies `ready`. */
  async function savedDoc(page: string, ready: (doc: Doc) => boolean = () => true): Promise<Doc> {
    return until(`a save of ${page}`, async () => {
      if (pageText(page) === written.get(page)) return undefined;
      const doc = storedPage<Doc>(workspace, page);
      return doc && ready(doc) ? doc : undefined;
    });
  }

  /** The page file's text as it is now, saved or not. */
  function pageText(page: string): string {
    return readFileSync(pageFile(workspace, page), "utf8");
  }

  return {
    openEditor,
    openPage: (page: string) => openPage(appOf(), page),
    keys,
    chord,
    caretAtEnd,
    savedDoc,
    pageText,
    releaseInput,
    workspace: () => workspace,
  };
}
