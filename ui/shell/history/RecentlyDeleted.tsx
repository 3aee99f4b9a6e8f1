// "Recently deleted" at the bottom of the bin: pages deleted for good whose
// final content the page history still keeps, newest first. Restoring one
// brings it back at the top level of the tree.

import { useCallback, useEffect, useMemo, useState } from "react";
import { commands, type DeletedHistoryPage } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import { PageIcon } from "../../foundations/PageIcon";
import { UndoIcon } from "../icons";
import { findNode, type Manifest, type TrashEntry } from "../tree";
import "./historyBin.css";

/**
 * The workspace's pages deleted for good, asked again whenever the bin
 * changes. Pages the tree or the bin holds again are left out, whatever the
 * history still says about them. `visible` says whether the bin section has
 * anything to show; while the answer for a changed bin is on its way it keeps
 * the last answer's, so deleting the bin's last entry does not make the section
 * vanish and come back.
 */
export function useRecentlyDeleted(
  path: string | null,
  manifest: Manifest | null,
): { pages: DeletedHistoryPage[]; visible: boolean; refresh: () => void } {
  const [answer, setAnswer] = useState<{ path: string; trash: TrashEntry[] | undefined; pages: DeletedHistoryPage[] } | null>(null);
  const [asked, setAsked] = useState(0);
  const trash = manifest?.trash;
  useEffect(() => {
    if (path === null) return;
    let live = true;
    commands.historyDeletedPages({ path }).then(
      (pages) => live && setAnswer({ path, trash, pages: Array.isArray(pages) ? pages : [] }),
      // A history that can't be read has nothing to offer here; the open-time check tells why.
      () => live && setAnswer({ path, trash, pages: [] }),
    );
    return () => {
      live = false;
    };
  }, [path, trash, asked]);
  const refresh = useCallback(() => setAsked((count) => count + 1), []);
  const pages = useMemo(() => {
    if (answer === null || answer.path !== path || manifest === null) return [];
    const inBin = (id: string) => (manifest.trash ?? []).some((entry) => findNode([entry.node], id) !== undefined);
    return answer.pages.filter((page) => !findNode(manifest.pages, page.page) && !inBin(page.page));
  }, [answer, path, manifest]);
  const current = answer !== null && answer.path === path;
  const waiting = current && answer.trash !== trash && ((answer.trash?.length ?? 0) > 0 || answer.pages.length > 0);
  return { pages, visible: (trash?.length ?? 0) > 0 || pages.length > 0 || waiting, refresh };
}

export function RecentlyDeleted({ pages, onRestore }: { pages: DeletedHistoryPage[]; onRestore: (page: DeletedHistoryPage) => void }) {
  const { t } = useTranslation();
  const dateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });
  if (pages.length === 0) return null;
  return (
    <div className="fv-recently-deleted" data-testid="recently-deleted" title={t("history.recentlyDeletedHint")}>
      <div className="fv-recently-deleted-head fv-muted">{t("history.recentlyDeleted")}</div>
      {pages.map((page) => (
        <div
          key={page.page}
          className="fv-bin-row"
          data-testid="recently-deleted-row"
          data-id={page.page}
          title={t("history.deletedAt", { date: dateFormat.format(new Date(page.deletedAt)) })}
        >
          <span className="fv-tree-icon">
            <PageIcon folder={false} />
          </span>
          <span className="fv-tree-title">{page.title || t("sidebar.untitled")}</span>
          <span className="fv-row-actions">
            <button
              type="button"
              className="fv-icon-button"
              title={t("history.restoreDeleted")}
              aria-label={t("history.restoreDeleted")}
              data-testid="recently-deleted-restore"
              onClick={() => onRestore(page)}
            >
              <UndoIcon />
            </button>
          </span>
        </div>
      ))}
    </div>
  );
}
