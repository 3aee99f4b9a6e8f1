// The sidebar's search and tag filter. A search is sent a moment after the
// query or the workspace changes, whoever changed them.

import { commands } from "../foundations/commands.generated";
import { isBlankQuery, SEARCH_DELAY_MS, type SearchHit } from "./search";
import type { ShellCoreAccess } from "./ShellCore";

export class ShellSearch {
  private m_timer: ReturnType<typeof setTimeout> | null = null;
  private m_sent = 0;

  constructor(private readonly core: ShellCoreAccess) {
    // Opening a page or a workspace clears the query in the core: the hits must follow.
    core.watch((before) => {
      if (before.query !== core.state.query || before.path !== core.state.path) this.schedule();
    });
  }

  setQuery = (query: string): void => {
    this.core.update(isBlankQuery(query) ? { query } : { query, activeTag: null });
  };

  selectTag = (tag: string | null): void => {
    this.core.update(tag === null ? { activeTag: null } : { activeTag: tag, query: "" });
  };

  /** Typing restarts the wait, so a burst of keystrokes sends one search. */
  private schedule(): void {
    if (this.m_timer !== null) clearTimeout(this.m_timer);
    this.m_timer = null;
    const { path, query } = this.core.state;
    if (path === null || isBlankQuery(query)) {
      // An answer still on its way belongs to a query that is gone.
      this.m_sent++;
      if (this.core.state.searchHits.length || this.core.state.searching) this.core.update({ searchHits: [], searching: false });
      return;
    }
    // Until its answer is in, what the list shows belongs to an older query (or to none).
    if (!this.core.state.searching) this.core.update({ searching: true });
    this.m_timer = setTimeout(() => {
      this.m_timer = null;
      void this.run(path, query);
    }, SEARCH_DELAY_MS);
  }

  private async run(path: string, query: string): Promise<void> {
    const sent = ++this.m_sent;
    let hits: SearchHit[];
    let failed = false;
    try {
      const answer = await commands.searchPages({ path, query });
      hits = Array.isArray(answer) ? answer : [];
    } catch (reason) {
      console.error("search failed", reason);
      hits = [];
      failed = true;
    }
    // An older search answers that a newer one superseded it: that says nothing about the index.
    if (sent !== this.m_sent || this.core.state.path !== path) return;
    // A search can be the first to meet damage inside the index file; the thorough check finds it.
    if (failed) void this.core.checkIndex(path, true);
    this.core.update({ searchHits: hits, searching: false });
  }
}
