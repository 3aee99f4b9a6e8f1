// Documents built at random from the parts of the page schema (every block type with
// its props, text runs under any mix of styles, web links, page links, tables,
// nesting), some of them spoiled the ways stored files are (unknown styles, members of
// the wrong kind, entries that are no blocks). Each goes into the real page editor:
// it must open, say once when it was shown other than stored, write nothing until an
// edit, and then write back exactly the document it was built as.

import { act, cleanup, render } from "@testing-library/react";
import type { EditorView } from "@tiptap/pm/view";
import { afterEach, describe, expect, it } from "vitest";
import type { Block } from "./document";
import { PageEditor, type PageEditorProps } from "./PageEditor";
import { pageSchema } from "./schema";

afterEach(() => cleanup());

/** A small seeded generator, so a failing document can be built again from its seed. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (below: number) => Math.floor(next() * below);
  return { chance: (p: number) => next() < p, int, pick: <T,>(list: readonly T[]): T => list[int(list.length)]! };
}
type Random = ReturnType<typeof random>;

const WORDS = ["alpha", "Intl", "foo()", "größer", "naïve", "x", "a b", "日本", "🙂", "see the docs"];
const COLOURS = ["red", "blue", "gray", "green", "purple"];
const LANGUAGES = ["text", "ts", "python", "bash"];

interface PropSpec {
  default?: unknown;
  values?: readonly unknown[];
  type?: string;
}

const blockSpecs = pageSchema.blockSchema as unknown as Record<string, { content: string; propSchema: Record<string, PropSpec> }>;
const styleSpecs = pageSchema.styleSchema as unknown as Record<string, { propSchema: string }>;

class DocumentMaker {
  private hrefs = 0;
  private ids = 0;
  constructor(
    private readonly r: Random,
    private readonly seed: number,
  ) {}

  private id(): string {
    return `b${this.seed}-${++this.ids}`;
  }

  private propValue(type: string, name: string, spec: PropSpec): unknown {
    const { r } = this;
    if (spec.values) return r.pick(spec.values);
    if (spec.default === undefined) return name === "start" ? 2 + r.int(8) : 120 + r.int(400);
    if (typeof spec.default === "boolean") return !spec.default;
    if (name === "textColor" || name === "backgroundColor") return r.pick(COLOURS);
    if (name === "language") return r.pick(LANGUAGES);
    if (type === "hint" && name === "style") return r.pick(["success", "warning", "danger", "mystery"]);
    if (type === "chart" || type === "diagram") return spec.default;
    return r.pick(WORDS);
  }

  private props(type: string): Record<string, unknown> {
    const props: Record<string, unknown> = {};
    for (const [name, spec] of Object.entries(blockSpecs[type]!.propSchema)) {
      if (spec.default === undefined) {
        if (this.r.chance(0.3)) props[name] = this.propValue(type, name, spec);
      } else {
        props[name] = this.r.chance(0.3) ? this.propValue(type, name, spec) : spec.default;
      }
    }
    return props;
  }

  private styles(): Record<string, unknown> {
    const styles: Record<string, unknown> = {};
    for (const [name, spec] of Object.entries(styleSpecs)) {
      if (this.r.chance(0.25)) styles[name] = spec.propSchema === "boolean" ? true : this.r.pick(COLOURS);
    }
    return styles;
  }

  /** Runs as the editor keeps them: never empty, and two neighbours never of the same styles. */
  private runs(count: number): Record<string, unknown>[] {
    const runs: Record<string, unknown>[] = [];
    for (let i = 0; i < count; i++) {
      const text = this.r.pick(WORDS) + (this.r.chance(0.1) ? "\nmore" : "");
      const styles = this.styles();
      const last = runs[runs.length - 1];
      if (last && JSON.stringify(last.styles) === JSON.stringify(styles)) last.text += text;
      else runs.push({ type: "text", text, styles });
    }
    return runs;
  }

  inline(withPageLinks = true): unknown[] {
    const items: unknown[] = [];
    const count = this.r.int(5);
    for (let i = 0; i < count; i++) {
      const kind = this.r.int(4);
      const last = items[items.length - 1] as { type?: string; styles?: unknown } | undefined;
      if (kind === 0) {
        items.push({ type: "link", href: `https://example.com/${++this.hrefs}`, content: this.runs(1 + this.r.int(3)) });
      } else if (kind === 1 && withPageLinks) {
        items.push({ type: "pageLink", props: { pageId: `page-${this.r.int(5)}`, label: this.r.pick(WORDS) } });
      } else {
        const [run] = this.runs(1);
        if (last?.type === "text" && JSON.stringify(last.styles) === JSON.stringify(run!.styles)) continue;
        items.push(run);
      }
    }
    return items;
  }

  private table(): unknown {
    const columns = 1 + this.r.int(3);
    const rows = Array.from({ length: 1 + this.r.int(3) }, () => ({
      cells: Array.from({ length: columns }, () => ({
        type: "tableCell",
        content: this.inline(false),
        props: {
          colspan: 1,
          rowspan: 1,
          backgroundColor: this.r.chance(0.2) ? this.r.pick(COLOURS) : "default",
          textColor: "default",
          textAlignment: this.r.pick(["left", "center", "right"]),
        },
      })),
    }));
    return { type: "tableContent", columnWidths: Array.from({ length: columns }, () => (this.r.chance(0.3) ? 80 + this.r.int(200) : null)), rows };
  }

  block(depth: number): Block {
    const type = this.r.pick(Object.keys(blockSpecs));
    const spec = blockSpecs[type]!;
    const block: Record<string, unknown> = { id: this.id(), type, props: this.props(type) };
    if (spec.content === "inline") block.content = this.inline();
    else if (spec.content === "plain") block.content = this.r.chance(0.7) ? [{ type: "text", text: "const a = 1;\nreturn a;", styles: {} }] : [];
    else if (spec.content === "table") block.content = this.table();
    block.children = depth < 2 && this.r.chance(0.25) ? Array.from({ length: 1 + this.r.int(2) }, () => this.block(depth + 1)) : [];
    return block as unknown as Block;
  }

  document(): Block[] {
    return Array.from({ length: 1 + this.r.int(6) }, () => this.block(0));
  }
}

/** Every inline content array of a document (block text and table cells), with the blocks they belong to. */
function inlineLists(blocks: unknown[], out: unknown[][] = []): unknown[][] {
  for (const block of blocks as Record<string, unknown>[]) {
    if (Array.isArray(block.content)) out.push(block.content);
    else if (block.content && typeof block.content === "object") {
      for (const row of (block.content as { rows: { cells: { content: unknown[] }[] }[] }).rows) for (const cell of row.cells) out.push(cell.content);
    }
    inlineLists(block.children as unknown[], out);
  }
  return out;
}

function textRuns(blocks: unknown[]): Record<string, unknown>[] {
  return inlineLists(blocks).flatMap((list) =>
    list.flatMap((item) => {
      const entry = item as Record<string, unknown>;
      if (entry.type === "text") return [entry];
      return entry.type === "link" ? (entry.content as Record<string, unknown>[]) : [];
    }),
  );
}

function childLists(blocks: unknown[], out: unknown[][] = []): unknown[][] {
  out.push(blocks);
  for (const block of blocks as Record<string, unknown>[]) childLists(block.children as unknown[], out);
  return out;
}

/**
 * Ways a stored file spoils a document, each of which the loader undoes exactly; null
 * when the document has no place for it.
 */
const SPOILERS: Record<string, (doc: Block[], r: Random) => boolean> = {
  unknownStyle: (doc, r) => {
    const runs = textRuns(doc);
    if (runs.length === 0) return false;
    (r.pick(runs).styles as Record<string, unknown>).highlight = true;
    return true;
  },
  colourOfTheWrongKind: (doc, r) => {
    const runs = textRuns(doc).filter((run) => !("textColor" in (run.styles as object)));
    if (runs.length === 0) return false;
    (r.pick(runs).styles as Record<string, unknown>).textColor = 7;
    return true;
  },
  itemThatIsNoObject: (doc, r) => {
    const lists = inlineLists(doc);
    if (lists.length === 0) return false;
    const list = r.pick(lists);
    list.splice(r.int(list.length + 1), 0, null);
    return true;
  },
  entryThatIsNoBlock: (doc, r) => {
    const list = r.pick(childLists(doc));
    list.splice(r.int(list.length + 1), 0, 42);
    return true;
  },
  propOfTheWrongKind: (doc) => {
    const block = (doc as unknown as Record<string, Record<string, unknown>>[]).find((entry) => entry.props?.textAlignment === "left");
    if (!block) return false;
    block.props!.textAlignment = 5;
    return true;
  },
  paragraphWithoutType: (doc) => {
    const block = (doc as unknown as Record<string, unknown>[]).find((entry) => entry.type === "paragraph");
    if (!block) return false;
    delete block.type;
    return true;
  },
};

function editorView(): EditorView {
  const element = document.querySelector(".ProseMirror") as (HTMLElement & { editor?: { view: EditorView } }) | null;
  if (!element?.editor) throw new Error("no editor view");
  return element.editor.view;
}

/** Two edits that cancel out, the way a user types a letter and deletes it (or changes a setting and changes it back). */
function editAndTakeBack(view: EditorView) {
  let text = -1;
  let styled: { pos: number; attrs: Record<string, unknown> } | undefined;
  view.state.doc.descendants((node, pos) => {
    if (text < 0 && node.isTextblock) text = pos + 1;
    if (!styled && node.type.isInGroup("blockContent") && Object.values(node.attrs).some((value) => typeof value === "string")) {
      styled = { pos, attrs: node.attrs };
    }
    return text < 0;
  });
  if (text >= 0) {
    view.dispatch(view.state.tr.insertText("x", text));
    view.dispatch(view.state.tr.delete(text, text + 1));
  } else if (styled) {
    const { pos, attrs } = styled;
    const name = Object.keys(attrs).find((key) => typeof attrs[key] === "string")!;
    view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...attrs, [name]: `${String(attrs[name])}x` }));
    view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, attrs));
  } else {
    throw new Error("nothing to edit");
  }
}

describe("documents built from the schema's parts", () => {
  it("all open, tell once what was adapted, write nothing unedited, and write back the same bytes", async () => {
    const saves: string[] = [];
    const notices: string[] = [];
    const base = { pages: [], pageId: "page", mdPaste: "ask", theme: "light" } as const;
    const props = (loadKey: number, content: Block[] | null, active: boolean): PageEditorProps => ({
      ...base,
      initialContent: content,
      loadKey,
      active,
      onSave: (blocks) => void saves.push(JSON.stringify(blocks)),
      onNotice: (message) => void notices.push(message),
    });
    const view = render(<PageEditor {...props(0, null, true)} />);
    let loadKey = 0;
    const spoilers = Object.entries(SPOILERS);
    for (let seed = 1; seed <= 120; seed++) {
      const r = random(seed);
      const built = new DocumentMaker(r, seed).document();
      const bytes = JSON.stringify(built);
      const stored = JSON.parse(bytes) as Block[];
      const spoiled =
        seed % 2 === 0
          ? spoilers
              .filter(([, spoil]) => spoil(stored, r))
              .map(([name]) => name)
              .slice(0, 2)
          : [];
      const context = `seed ${seed}, spoiled by ${spoiled.join(", ") || "nothing"}: ${JSON.stringify(stored)}`;

      saves.length = 0;
      notices.length = 0;
      view.rerender(<PageEditor {...props(++loadKey, stored, true)} />);
      await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
      expect(notices.length, context).toBe(spoiled.length > 0 ? 1 : 0);
      if (spoiled.length) expect(notices[0], context).toMatch(/adapted so that it can be shown/);

      // Leaving the page unedited writes nothing.
      view.rerender(<PageEditor {...props(loadKey, stored, false)} />);
      expect(saves, context).toEqual([]);

      // An edit that leaves every block as it was writes the document it was built as.
      view.rerender(<PageEditor {...props(++loadKey, stored, true)} />);
      act(() => {
        try {
          editAndTakeBack(editorView());
        } catch (error) {
          throw new Error(`${String(error)}; ${context}; shown: ${editorView().state.doc.toString()}`, { cause: error });
        }
      });
      view.rerender(<PageEditor {...props(loadKey, stored, false)} />);
      expect(saves.length, context).toBe(1);
      expect(saves[0], context).toBe(bytes);
    }
    view.unmount();
  }, 60_000);

  it("opens a list of nothing but malformed entries as an empty page, after a page with text", async () => {
    const notices: string[] = [];
    const saves: unknown[] = [];
    const props = (loadKey: number, content: unknown[]): PageEditorProps => ({
      initialContent: content as Block[],
      loadKey,
      active: true,
      pages: [],
      pageId: "page",
      mdPaste: "ask",
      theme: "light",
      onSave: (blocks) => void saves.push(blocks),
      onNotice: (message) => void notices.push(message),
    });
    const view = render(<PageEditor {...props(1, [{ type: "paragraph", content: "before" }])} />);
    view.rerender(<PageEditor {...props(2, [null, 5, "x"])} />);
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    expect(editorView().state.doc.textContent).toBe("");
    expect(editorView().state.doc.firstChild?.childCount).toBe(1);
    expect(notices).toHaveLength(1);
    view.unmount();
    expect(saves).toEqual([]);
  });
});
