// The search box, the search results and the tag view of the sidebar. The
// query and the answers live in the shell; these only draw them.

import { useMemo } from "react";
import "./search.css";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { MAX_SEARCH_HITS } from "../foundations/commands.generated";
import { matchCount, snippetParts, visibleHits, type SearchHit } from "./search";
import { isFolder, nodesWithTag, type PageNode } from "./tree";

export function SearchBox({ query, onChange }: { query: string; onChange: (query: string) => void }) {
  const { t } = useTranslation();
  return (
    <div className="fv-search-box">
      <input
        type="text"
        className="fv-search-field"
        data-testid="search-field"
        placeholder={t("sidebar.searchPages")}
        value={query}
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape") onChange("");
        }}
      />
      {query !== "" && (
        <button type="button" className="fv-search-clear" data-testid="search-clear" title={t("sidebar.clearSearch")} onClick={() => onChange("")}>
          ×
        </button>
      )}
    </div>
  );
}

/** The matched words the host bracketed, drawn highlighted instead of in brackets. */
export function Snippet({ snippet }: { snippet: string }) {
  return (
    <span className="fv-search-snippet" data-testid="search-snippet">
      {snippetParts(snippet).map((part, index) => (part.marked ? <mark key={index}>{part.text}</mark> : <span key={index}>{part.text}</span>))}
    </span>
  );
}

/**
 * The answer to the latest search. While a newer one is waiting or running, the
 * list says so: an empty list then means nothing yet, not that nothing matched.
 */
export function SearchResults({
  hits,
  searching,
  binned,
  onOpen,
}: {
  hits: SearchHit[];
  searching: boolean;
  binned: ReadonlySet<string>;
  onOpen: (id: string) => void;
}) {
  const { t } = useTranslation();
  const shown = useMemo(() => visibleHits(hits, binned), [hits, binned]);
  if (shown.length === 0) {
    return searching ? (
      <div className="fv-tree-empty" data-testid="search-pending" role="status">
        {t("searchCount.searching")}
      </div>
    ) : (
      <div className="fv-tree-empty" data-testid="search-empty">
        {t("sidebar.noMatches")}
      </div>
    );
  }
  return (
    <div className="fv-search-results" data-testid="search-results" aria-busy={searching || undefined}>
      {searching ? (
        <div className="fv-search-count" data-testid="search-pending" role="status">
          {t("searchCount.searching")}
        </div>
      ) : (
        <div className="fv-search-count" data-testid="search-count">
          {t(shown.length === 1 && hits.length < MAX_SEARCH_HITS ? "searchCount.one" : "searchCount.other", {
            count: matchCount(shown.length, hits.length),
          })}
        </div>
      )}
      {shown.map((hit) => (
        <button type="button" key={hit.id} className="fv-search-hit" data-testid="search-hit" onClick={() => onOpen(hit.id)}>
          <span className="fv-search-title">{hit.title || t("sidebar.untitled")}</span>
          {hit.snippet !== "" && <Snippet snippet={hit.snippet} />}
        </button>
      ))}
    </div>
  );
}

export function TagView(props: {
  tag: string;
  pages: PageNode[];
  selectedId: string | null;
  onSelect: (node: PageNode) => void;
  onClear: () => void;
}) {
  const { t } = useTranslation();
  const nodes = useMemo(() => nodesWithTag(props.pages, props.tag), [props.pages, props.tag]);
  return (
    <div className="fv-tag-view" data-testid="tag-view">
      <div className="fv-tag-view-head">
        <span>
          {t("sidebar.tagged")} <span className="fv-muted">#</span>
          <span data-testid="tag-view-tag">{props.tag}</span>
        </span>
        <button type="button" className="fv-button fv-outline fv-small" data-testid="tag-view-clear" onClick={props.onClear}>
          {t("sidebar.clearTag")}
        </button>
      </div>
      {nodes.length === 0 ? (
        <div className="fv-tree-empty" data-testid="tag-view-empty">
          {t("sidebar.nothingTagged")}
        </div>
      ) : (
        nodes.map((node) => (
          <button
            type="button"
            key={node.id}
            className={`fv-tree-row fv-tag-row${isFolder(node) ? " fv-folder" : ""}${node.id === props.selectedId ? " fv-selected" : ""}`}
            data-testid="tag-view-row"
            onClick={() => props.onSelect(node)}
          >
            <span className="fv-tree-icon">
              <PageIcon icon={node.icon} folder={isFolder(node)} />
            </span>
            <span className="fv-tree-title">{node.title || t("sidebar.untitled")}</span>
          </button>
        ))
      )}
    </div>
  );
}
