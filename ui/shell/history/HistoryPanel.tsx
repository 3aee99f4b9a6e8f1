// The page history panel beside the page: its versions newest first, the actions on the one
// picked, and the switch between its changes and the version alone. The preview itself shows
// in the page column (see MainArea); the arrows move through the list, Escape closes.

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { HistoryEntry } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import { CloseIcon } from "../icons";
import type { PageHistory } from "./pageHistory";
import { reasonText, versionTime } from "./versionTime";
import "./history.css";

export interface HistoryPanelProps {
  workspacePath: string;
  pageId: string;
  history: PageHistory;
  /** Restoring in place needs the page shown in the editor. */
  canRestore: boolean;
  onFail: (reason: unknown) => void;
}

const errorText = (reason: unknown) => (reason instanceof Error ? reason.message : String(reason));

export function HistoryPanel({ workspacePath, pageId, history, canRestore, onFail }: HistoryPanelProps) {
  const { language, t } = useTranslation();
  const panel = useSyncExternalStore(history.subscribe, history.getState);
  const [entries, setEntries] = useState<HistoryEntry[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [revision, setRevision] = useState(0);
  // "Today" as of the latest answer, so a row's date does not change between redraws.
  const [now, setNow] = useState(() => Date.now());
  // The row picked last: marked at once, while its version is still read for the preview.
  const [chosen, setChosen] = useState<string | null>(null);
  const [naming, setNaming] = useState<{ id: string; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const list = useRef<HTMLDivElement>(null);

  useEffect(
    () =>
      history.watchTaken((path, id) => {
        if (path === workspacePath && id === pageId) setRevision((count) => count + 1);
      }),
    [history, workspacePath, pageId],
  );

  useEffect(() => {
    // Only the latest request answers.
    let latest = true;
    history.list(workspacePath, pageId).then(
      (answer) => {
        if (!latest) return;
        setEntries(answer);
        setFailure(null);
        setNow(Date.now());
      },
      (reason) => {
        if (!latest) return;
        setEntries([]);
        setFailure(errorText(reason));
      },
    );
    return () => {
      latest = false;
    };
  }, [history, workspacePath, pageId, revision]);

  // A new page starts with nothing picked.
  const [shownPage, setShownPage] = useState(pageId);
  if (shownPage !== pageId) {
    setShownPage(pageId);
    setChosen(null);
    setNaming(null);
    setEntries(null);
  }
  // The latest click or key wins over the preview still being read for the one before.
  const picked = chosen ?? (panel.preview?.pageId === pageId ? panel.preview.versionId : null);
  const pickedEntry = entries?.find((entry) => entry.id === picked) ?? null;

  // The keys go to the list once the panel opens.
  useEffect(() => {
    list.current?.focus();
  }, []);

  const pick = (entry: HistoryEntry) => {
    setChosen(entry.id);
    setNaming(null);
    void history.select(entry.id);
    list.current?.querySelector<HTMLElement>(`[data-version-id="${CSS.escape(entry.id)}"]`)?.scrollIntoView?.({ block: "nearest" });
  };

  const move = (step: number) => {
    if (!entries || entries.length === 0) return;
    const at = entries.findIndex((entry) => entry.id === picked);
    const next = at < 0 ? (step > 0 ? 0 : entries.length - 1) : Math.min(entries.length - 1, Math.max(0, at + step));
    pick(entries[next]!);
  };

  const act = async (run: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await run();
    } catch (reason) {
      onFail(reason);
    } finally {
      setBusy(false);
    }
  };

  const commitName = async () => {
    if (!naming) return;
    const { id, text } = naming;
    await act(async () => {
      await history.name(workspacePath, id, text);
      setNaming(null);
      setRevision((count) => count + 1);
    });
    list.current?.focus();
  };

  return (
    <aside
      className="fv-history-panel"
      data-testid="history-panel"
      aria-label={t("history.panelTitle")}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          history.close();
        }
      }}
    >
      <div className="fv-history-head">
        <h2 className="fv-history-title">{t("history.panelTitle")}</h2>
        <button
          type="button"
          className="fv-icon-button"
          data-testid="history-close"
          title={t("history.close")}
          aria-label={t("history.close")}
          onClick={history.close}
        >
          <CloseIcon />
        </button>
      </div>
      {pickedEntry && (
        <div className="fv-history-actions" data-testid="history-actions">
          <div className="fv-history-modes" role="group">
            {(["changes", "version"] as const).map((mode) => (
              <button
                type="button"
                key={mode}
                className={`fv-history-mode${panel.mode === mode ? " fv-selected" : ""}`}
                aria-pressed={panel.mode === mode}
                data-testid={`history-mode-${mode}`}
                onClick={() => history.setMode(mode)}
              >
                {t(mode === "changes" ? "history.showChanges" : "history.showVersion")}
              </button>
            ))}
          </div>
          <div className="fv-history-buttons">
            <button
              type="button"
              className="fv-button fv-small"
              data-testid="history-restore"
              disabled={busy || !canRestore}
              onClick={() => void act(() => history.restore(pickedEntry.id).then(() => setChosen(null)))}
            >
              {t("history.restore")}
            </button>
            <button
              type="button"
              className="fv-button fv-outline fv-small"
              data-testid="history-restore-copy"
              disabled={busy}
              onClick={() => void act(() => history.restoreAsCopy(pickedEntry.id))}
            >
              {t("history.restoreCopy")}
            </button>
            <button
              type="button"
              className="fv-button fv-outline fv-small"
              data-testid="history-name"
              disabled={busy}
              onClick={() => setNaming({ id: pickedEntry.id, text: pickedEntry.name ?? "" })}
            >
              {t("history.name")}
            </button>
          </div>
          {naming?.id === pickedEntry.id && (
            <input
              className="fv-history-name-field"
              data-testid="history-name-field"
              autoFocus
              value={naming.text}
              placeholder={t("history.namePlaceholder")}
              aria-label={t("history.namePlaceholder")}
              onChange={(event) => setNaming({ id: naming.id, text: event.target.value })}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  void commitName();
                } else if (event.key === "Escape") {
                  // Cancels the name only; the panel stays.
                  event.preventDefault();
                  event.stopPropagation();
                  setNaming(null);
                  list.current?.focus();
                }
              }}
            />
          )}
        </div>
      )}
      <div
        ref={list}
        className="fv-history-versions"
        data-testid="history-list"
        role="listbox"
        tabIndex={0}
        aria-label={t("history.versions")}
        aria-activedescendant={picked ? `fv-version-${picked}` : undefined}
        onKeyDown={(event) => {
          const steps: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, Home: -Infinity, End: Infinity };
          const step = steps[event.key];
          if (step === undefined) return;
          event.preventDefault();
          if (!entries?.length) return;
          if (Math.abs(step) === Infinity) pick(entries[step > 0 ? entries.length - 1 : 0]!);
          else move(step);
        }}
      >
        {entries === null ? (
          <p className="fv-history-panel-note">{t("common.loading")}</p>
        ) : failure !== null ? (
          <p className="fv-history-panel-note" data-testid="history-failed">
            {t("history.listFailed", { reason: failure })}
          </p>
        ) : entries.length === 0 ? (
          <p className="fv-history-panel-note" data-testid="history-empty">
            {t("history.empty")}
          </p>
        ) : (
          entries.map((entry) => (
            <div
              key={entry.id}
              id={`fv-version-${entry.id}`}
              role="option"
              aria-selected={entry.id === picked}
              className={`fv-history-row${entry.id === picked ? " fv-selected" : ""}`}
              data-testid="history-row"
              data-version-id={entry.id}
              onClick={() => pick(entry)}
            >
              {entry.name ? (
                <span className="fv-history-name" data-testid="history-row-name">
                  {entry.name}
                </span>
              ) : null}
              <span className="fv-history-time" data-testid="history-row-time">
                {versionTime(entry.at, now, language, t)}
              </span>
              <span className="fv-history-reason" data-testid="history-row-reason">
                {reasonText(entry.reason, t)}
              </span>
            </div>
          ))
        )}
      </div>
      {!pickedEntry && entries !== null && entries.length > 0 && <p className="fv-history-panel-note fv-history-hint">{t("history.selectHint")}</p>}
    </aside>
  );
}
