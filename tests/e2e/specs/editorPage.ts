// Helpers for driving the page editor on the interface's editor test page
// (pages in memory, documents in local storage) until the shell shows pages.

import type { App } from "../harness/app";
import { until } from "../harness/processes";

export const ENTER = "\uE007";
export const CONTROL = "\uE009";
export const END = "\uE010";

export type Doc = { id?: string; type: string; props?: Record<string, unknown>; content?: unknown; children?: Doc[] }[];

export const text = (block: Doc[number] | undefined) =>
  Array.isArray(block?.content) ? (block.content as { text?: string }[]).map((item) => item.text ?? "").join("") : "";

/** The editor test page of the spec file's app, which may be started after this is called. */
export function editorPage(appOf: () => App) {
  /** Opens the editor test page with the given stored documents, fresh. */
  async function openEditor(docs: Record<string, Doc>, page = "page-one") {
    const app = appOf();
    await app.session.execute(
      `localStorage.clear();
       for (const [id, doc] of Object.entries(arguments[0])) localStorage.setItem("fv2:editor-test:" + id, JSON.stringify(doc));
       location.hash = "#/editor-test?page=" + arguments[1];`,
      docs,
      page,
    );
    await app.reload();
    await app.element(".bn-editor");
  }

  // Lets go of every key and button between steps: WebKit's driver otherwise
  // carries modifier state over and later typing loses its Shift.
  async function releaseInput() {
    const app = appOf();
    await app.session["call"]("DELETE", "/actions");
  }

  async function keys(...sequence: string[]) {
    const app = appOf();
    const actions = sequence
      .flatMap((key) => [...key])
      .flatMap((key) => [
        { type: "keyDown", value: key },
        { type: "keyUp", value: key },
      ]);
    await app.session.actions([{ type: "key", id: "kb", actions }]);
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

  /** The last document the page saved, once it satisfies `ready`. */
  async function savedDoc(page: string, ready: (doc: Doc) => boolean = () => true): Promise<Doc> {
    const app = appOf();
    return until(`a save of ${page}`, async () => {
      const doc = await app.session.execute<Doc | null>(
        `const saves = (window.__fvEditorSaves ?? []).filter((s) => s.pageId === arguments[0]);
         return saves.length ? saves[saves.length - 1].blocks : null;`,
        page,
      );
      return doc && ready(doc) ? doc : undefined;
    });
  }

  return { openEditor, keys, chord, caretAtEnd, savedDoc, releaseInput };
}
