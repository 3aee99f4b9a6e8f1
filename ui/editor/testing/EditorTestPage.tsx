import { useEffect, useMemo, useState } from "react";
import type { Block } from "../document";
import { PageEditor, type PageListEntry } from "../PageEditor";
import { PageLinkResolverContext, type PageLinkResolver } from "../pageLinkResolver";

// A bare page to mount the editor on until the application shell exists: a few
// pages in memory, documents kept in local storage (the host's page commands
// are not there yet), and the last saves exposed for end-to-end tests.

export const TEST_PAGES: readonly PageListEntry[] = [
  { id: "page-one", title: "Project plan", icon: "📘" },
  { id: "page-two", title: "Meeting notes" },
  { id: "page-three", title: "Bench page" },
];

const storageKey = (pageId: string) => "fv2:editor-test:" + pageId;

declare global {
  interface Window {
    __fvEditorSaves?: { pageId: string; blocks: Block[] }[];
  }
}

function loadDocument(pageId: string): Block[] | null {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(storageKey(pageId)) ?? "null");
    return Array.isArray(parsed) && parsed.length > 0 ? (parsed as Block[]) : null;
  } catch {
    return null;
  }
}

function saveDocument(pageId: string, blocks: Block[]) {
  (window.__fvEditorSaves ??= []).push({ pageId, blocks });
  localStorage.setItem(storageKey(pageId), JSON.stringify(blocks));
}

export function EditorTestPage({ theme }: { theme: "light" | "dark" }) {
  const [pageId, setPageId] = useState(() => new URLSearchParams(location.hash.split("?")[1] ?? "").get("page") ?? "page-one");
  const [pages, setPages] = useState(TEST_PAGES);
  const resolver = useMemo<PageLinkResolver>(
    () => ({
      openPage: (id) => setPageId(id),
      lookup: (id) => pages.find((page) => page.id === id),
    }),
    [pages],
  );
  // Tests rename or bin pages through this hook to see the chips follow.
  useEffect(() => {
    (window as unknown as { __fvSetTestPages?: typeof setPages }).__fvSetTestPages = setPages;
  }, []);

  return (
    <PageLinkResolverContext.Provider value={resolver}>
      <div className="fv-editor-test" style={{ height: "100%", overflow: "auto", padding: 16 }}>
        <nav style={{ display: "flex", gap: 8, marginBottom: 12 }}>
          {TEST_PAGES.map((page) => (
            <button key={page.id} type="button" data-testid={`open-${page.id}`} onClick={() => setPageId(page.id)}>
              {page.title}
            </button>
          ))}
          <span data-testid="open-page-id">{pageId}</span>
        </nav>
        <div className="editor-wrap" style={{ maxWidth: "var(--page-max-width, 820px)", margin: "0 auto" }}>
          <PageEditor
            key={pageId}
            pageId={pageId}
            initialContent={loadDocument(pageId)}
            onSave={(blocks) => saveDocument(pageId, blocks)}
            pages={pages}
            mdPaste="ask"
            theme={theme}
          />
        </div>
      </div>
    </PageLinkResolverContext.Provider>
  );
}
