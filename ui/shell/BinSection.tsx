import { useState } from "react";
import type { DeletedHistoryPage } from "../foundations/commands.generated";
import { useTranslation } from "../foundations/LanguageContext";
import { pluralKey } from "../foundations/translate";
import { PageIcon } from "../foundations/PageIcon";
import { ChevronRightIcon, CloseIcon, TrashIcon, UndoIcon } from "./icons";
import { RecentlyDeleted } from "./history/RecentlyDeleted";
import { useDialogs } from "./ShellDialogs";
import { isFolder, type TrashEntry } from "./tree";

export interface BinSectionProps {
  trash: TrashEntry[];
  onRestore: (id: string) => void;
  /** `dropHistory`: the page history goes too, rather than keeping the final content. */
  onDeleteForever: (id: string, dropHistory: boolean) => void;
  onEmptyTrash: () => void;
  /** Pages deleted for good that the page history can bring back, listed under the bin. */
  recentlyDeleted?: DeletedHistoryPage[];
  onRestoreDeleted?: (page: DeletedHistoryPage) => void;
  /** Open or closed, when the sidebar keeps it (the section may go and come back while the sidebar stays). */
  open?: boolean;
  onToggle?: () => void;
}

/** The bin under the tree: closed at first, every permanent deletion confirmed. */
export function BinSection({
  trash,
  onRestore,
  onDeleteForever,
  onEmptyTrash,
  recentlyDeleted = [],
  onRestoreDeleted,
  open: keptOpen,
  onToggle,
}: BinSectionProps) {
  const { t } = useTranslation();
  const { confirm } = useDialogs();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = keptOpen ?? ownOpen;
  const dateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

  return (
    <section className="fv-sidebar-section fv-bin" data-testid="bin-section">
      <div className="fv-bin-head">
        <button
          type="button"
          className="fv-section-head"
          data-testid="bin-toggle"
          onClick={() => (onToggle ? onToggle() : setOwnOpen((value) => !value))}
        >
          <span className={`fv-chevron${open ? " fv-open" : ""}`}>
            <ChevronRightIcon />
          </span>
          <TrashIcon /> {t("sidebar.bin")}{" "}
          <span className="fv-muted" data-testid="bin-count">
            {trash.length}
          </span>
        </button>
        {open && trash.length > 0 && (
          <button
            type="button"
            className="fv-button fv-outline fv-small fv-bin-empty"
            title={t("sidebar.emptyBinHint")}
            data-testid="bin-empty"
            onClick={() =>
              confirm({
                title: t("sidebar.emptyBinTitle"),
                message: t(pluralKey("sidebar.emptyBinMessage", trash.length), { count: trash.length }),
                confirmLabel: t("sidebar.deletePermanently"),
                action: onEmptyTrash,
              })
            }
          >
            {t("sidebar.empty")}
          </button>
        )}
      </div>
      {open &&
        trash.map((entry, index) => {
          const title = entry.node.title || t("sidebar.untitled");
          return (
            <div
              key={`${entry.node.id}-${index}`}
              className="fv-bin-row"
              data-testid="bin-row"
              data-id={entry.node.id}
              title={t("sidebar.deletedAt", { date: dateFormat.format(new Date(entry.deletedAt)) })}
            >
              <span className="fv-tree-icon">
                <PageIcon icon={entry.node.icon} folder={isFolder(entry.node)} />
              </span>
              <span className="fv-tree-title">{title}</span>
              <span className="fv-row-actions">
                <button
                  type="button"
                  className="fv-icon-button"
                  title={t("sidebar.restore")}
                  data-testid="bin-restore"
                  onClick={() => onRestore(entry.node.id)}
                >
                  <UndoIcon />
                </button>
                <button
                  type="button"
                  className="fv-icon-button"
                  title={t("sidebar.deleteForever")}
                  data-testid="bin-delete"
                  onClick={() =>
                    confirm({
                      title: t("sidebar.deleteForever"),
                      message: t(entry.node.children.length ? "sidebar.deleteForeverMessageWithChildren" : "sidebar.deleteForeverMessage", { title }),
                      confirmLabel: t("sidebar.deletePermanently"),
                      option: t("history.alsoDeleteHistory"),
                      action: (dropHistory) => onDeleteForever(entry.node.id, dropHistory),
                    })
                  }
                >
                  <CloseIcon />
                </button>
              </span>
            </div>
          );
        })}
      {open && onRestoreDeleted && <RecentlyDeleted pages={recentlyDeleted} onRestore={onRestoreDeleted} />}
    </section>
  );
}
