import { BlockNoteEditor } from "@blocknote/core";
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "../foundations/LanguageContext";
import { setCurrentLanguage } from "../foundations/translate";
import { PageLinkResolverProvider, type PageInfo, type PageLinkResolver } from "./pageLinkResolver";
import { pageSchema } from "./schema";

const pages = (entries: Record<string, PageInfo>, openPage: (id: string) => void = () => {}): PageLinkResolver => {
  const map = new Map(Object.entries(entries));
  return { openPage, lookup: (id) => map.get(id) };
};

/** Publishes the resolver the way the shell does, by drawing the provider. */
function provide(resolver: PageLinkResolver) {
  act(() => {
    render(<PageLinkResolverProvider value={resolver} />);
  });
}

const link = (pageId: string, label: string) => ({ type: "pageLink", props: { pageId, label } });

const editors: BlockNoteEditor<never, never, never>[] = [];

function editorWith(...links: ReturnType<typeof link>[]) {
  const editor = BlockNoteEditor.create({
    schema: pageSchema,
    initialContent: links.map((item, index) => ({ id: `b${index}`, type: "paragraph", content: [item] })) as never,
  });
  editor.mount(document.body.appendChild(document.createElement("div")));
  editors.push(editor as never);
  return editor;
}

const chip = (pageId: string) => document.querySelector<HTMLElement>(`.page-link-chip[data-page-id="${pageId}"]`)!;
const shown = (pageId: string) => {
  const element = chip(pageId);
  return { label: element.querySelector(".page-link-label")!.textContent, title: element.title, missing: element.classList.contains("missing") };
};

afterEach(() => {
  for (const editor of editors.splice(0)) editor.unmount();
  cleanup();
  document.body.replaceChildren();
});

describe("a page-link chip", () => {
  it.each([
    ["a live page: its current title", { p: { title: "Minutes" } }, "Old label", { label: "Minutes", title: "Minutes", missing: false }],
    ["a live page without a title: the stored label", { p: { title: "" } }, "Old label", { label: "Old label", title: "Old label", missing: false }],
    ["a live page without title or label", { p: { title: "" } }, "", { label: "Untitled", title: "Untitled", missing: false }],
    ["a page that is gone: the stored label, struck", {}, "Old label", { label: "Old label", title: "Linked page was deleted", missing: true }],
    ["a page that is gone, without a label", {}, "", { label: "Untitled", title: "Linked page was deleted", missing: true }],
  ])("shows %s", (_case, tree, label, expected) => {
    provide(pages(tree));
    editorWith(link("p", label));
    expect(shown("p")).toEqual(expected);
  });

  it("follows the tree: a rename, the page going to the bin and coming back", () => {
    provide(pages({ p: { title: "Minutes", icon: "📝" } }));
    editorWith(link("p", "Minutes"));
    provide(pages({ p: { title: "Meeting minutes" } }));
    expect(shown("p")).toEqual({ label: "Meeting minutes", title: "Meeting minutes", missing: false });
    provide(pages({}));
    expect(shown("p")).toEqual({ label: "Minutes", title: "Linked page was deleted", missing: true });
    provide(pages({ p: { title: "Back again" } }));
    expect(shown("p")).toEqual({ label: "Back again", title: "Back again", missing: false });
  });

  it("words its own texts in the interface's language, following a switch", () => {
    const resolver = pages({});
    const inLanguage = (language: "en" | "de") => (
      <LanguageContext.Provider value={language}>
        <PageLinkResolverProvider value={resolver} />
      </LanguageContext.Provider>
    );
    const { rerender } = render(inLanguage("en"));
    editorWith(link("p", ""));
    expect(shown("p")).toEqual({ label: "Untitled", title: "Linked page was deleted", missing: true });
    try {
      setCurrentLanguage("de");
      act(() => rerender(inLanguage("de")));
      expect(shown("p").label).toBe("Ohne Titel");
    } finally {
      setCurrentLanguage("en");
    }
  });

  it("opens its page on a click and keeps the press from the editor; a missing one does nothing", () => {
    const openPage = vi.fn();
    provide(pages({ live: { title: "Live" } }, openPage));
    editorWith(link("live", "Live"), link("gone", "Gone"));
    for (const id of ["live", "gone"]) {
      const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
      chip(id).dispatchEvent(press);
      expect(press.defaultPrevented).toBe(true);
      chip(id).dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    }
    expect(openPage.mock.calls).toEqual([["live"]]);
  });

  it("stops following the tree once it is gone from the page, and one drawn for the clipboard never follows", () => {
    provide(pages({ p: { title: "P" }, q: { title: "Q" } }));
    const editor = editorWith(link("p", "P"), link("q", "Q"));
    editor.removeBlocks(["b0"]);
    editor.blocksToFullHTML(editor.document);
    const asked: string[] = [];
    provide({ openPage: () => {}, lookup: (id) => (asked.push(id), { title: id.toUpperCase() }) });
    expect(asked).toEqual(["q"]);
  });
});
