// Before the save-file chooser of a workspace export: whether the archive takes
// the page history along. Off unless the user ticked it the last time, since an
// archive handed on would carry old and deleted text.

import { useId, useRef, useState } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import "./historyBin.css";

export interface ExportWorkspaceRequest {
  includeHistory: boolean;
  /** The answer, or null when the export was cancelled. */
  resolve: (answer: { includeHistory: boolean } | null) => void;
}

export function ExportWorkspaceDialog({ request, onDone }: { request: ExportWorkspaceRequest; onDone: () => void }) {
  const { t } = useTranslation();
  const titleId = useId();
  const [includeHistory, setIncludeHistory] = useState(request.includeHistory);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const finish = (answer: { includeHistory: boolean } | null) => {
    request.resolve(answer);
    onDone();
  };
  return (
    <Modal
      onClose={() => finish(null)}
      overlayTestId="export-workspace-overlay"
      initialFocus={confirmRef}
      className="fv-confirm"
      data-testid="export-workspace-dialog"
      aria-labelledby={titleId}
    >
      <div id={titleId} className="fv-confirm-title">
        {t("history.exportTitle")}
      </div>
      <label className="fv-confirm-option">
        <input
          type="checkbox"
          data-testid="export-include-history"
          checked={includeHistory}
          onChange={(event) => setIncludeHistory(event.target.checked)}
        />
        {t("history.includeHistory")}
      </label>
      <div className="fv-confirm-message fv-history-export-hint">{t("history.includeHint")}</div>
      <div className="fv-confirm-buttons">
        <button type="button" className="fv-button fv-outline fv-small" data-testid="export-workspace-cancel" onClick={() => finish(null)}>
          {t("common.cancel")}
        </button>
        <button
          ref={confirmRef}
          type="button"
          className="fv-button fv-small"
          data-testid="export-workspace-confirm"
          onClick={() => finish({ includeHistory })}
        >
          {t("history.exportConfirm")}
        </button>
      </div>
    </Modal>
  );
}
