// "Linked references" under the open page: the pages whose links point here, each with
// the sentence that links.

import { useEffect, useMemo, useState } from "react";
import { readStoredDocument } from "../editor/document";
import { commands } from "../foundations/commands.generated";
import { useTranslation } from "../foundations/LanguageContext";
import { backlinkSnippet, type BacklinkSnippet } from "./backlinkSnippet";
import type { SearchHit } from "./search";

/** How many linking pages are read for their sentence; the others show their title alone. */
export const MAX_SNIPPETS = 20;

/** A linking page's sentence: the snippet, null when the page has none to show. */
type Snippets = ReadonlyMap<string, BacklinkSnippet | null>;

/** The sentence of each linking page, read from its file once for the page the panel is under. */
function useSnippets(workspacePath: string, pageId: string, linking: readonly string[]): Snippets {
  const [known, setKnown] = useState<{ key: string; snippets: Snippets }>({ key: "", snippets: new Map() });
  const key = `${workspacePath}\n${pageId}`;
  const snippets = known.key === key ? known.snippets : new Map<string, BacklinkSnippet | null>();
  // A save of the open page changes no other page's words, so what was read stays while it is open.
  const missing = linking.slice(0, MAX_SNIPPETS).filter((id) => !snippets.has(id));
  const wanted = missing.join("\n");

  useEffect(() => {
    if (wanted === "") return;
    let live = true;
    const ids = wanted.split("\n");
    void Promise.all(
      ids.map(async (id) => {
        try {
          const stored = readStoredDocument(String(await commands.readPage({ path: workspacePath, id })));
          return [id, stored.ok ? backlinkSnippet(stored.blocks, pageId) : null] as const;
        } catch {
          // A page that can't be read still shows its title.
          return [id, null] as const;
        }
      }),
    ).then((found) => {
      if (!live) return;
      setKnown((current) => {
        const base = current.key === key ? current.snippets : new Map<string, BacklinkSnippet | null>();
        return { key, snippets: new Map([...base, ...found]) };
      });
    });
    return () => {
      live = false;
    };
  }, [workspacePath, pageId, key, wanted]);

  return snippets;
}

export interface BacklinksPanelProps {
  workspacePath: string;
  pageId: string;
  /** Grows after every save, so links typed elsewhere show up. */
  refreshKey: number;
  hiddenIds: ReadonlySet<string>;
  onOpen: (id: string) => void;
}

export function BacklinksPanel({ workspacePath, pageId, refreshKey, hiddenIds, onOpen }: BacklinksPanelProps) {
  const { t } = useTranslation();
  const [links, setLinks] = useState<SearchHit[]>([]);

  useEffect(() => {
    // Only the latest request may answer: a slow older one is dropped.
    let latest = true;
    commands.backlinks({ path: workspacePath, id: pageId }).then(
      (answer) => latest && setLinks(Array.isArray(answer) ? answer : []),
      () => latest && setLinks([]),
    );
    return () => {
      latest = false;
    };
  }, [workspacePath, pageId, refreshKey]);

  const shown = useMemo(() => links.filter((link) => !hiddenIds.has(link.id)), [links, hiddenIds]);
  const snippets = useSnippets(
    workspacePath,
    pageId,
    useMemo(() => shown.map((link) => link.id), [shown]),
  );
  if (shown.length === 0) return null;
  return (
    <section className="fv-backlinks" data-testid="backlinks">
      <h3 className="fv-backlinks-head">
        {t("backlinks.title")} <span data-testid="backlinks-count">{shown.length}</span>
      </h3>
      {shown.map((link) => (
        <button type="button" key={link.id} className="fv-backlink" data-testid="backlink" onClick={() => onOpen(link.id)}>
          <span className="fv-backlink-title" data-testid="backlink-title">
            {link.title || t("backlinks.untitled")}
          </span>
          <Snippet snippet={snippets.get(link.id)} />
        </button>
      ))}
    </section>
  );
}

function Snippet({ snippet }: { snippet: BacklinkSnippet | null | undefined }) {
  if (!snippet) return null;
  return (
    <span className="fv-backlink-snippet" data-testid="backlink-snippet">
      {snippet.before}
      <strong>{snippet.link}</strong>
      {snippet.after}
    </span>
  );
}
