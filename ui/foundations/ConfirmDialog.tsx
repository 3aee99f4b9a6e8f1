import { useId, useRef, useState } from "react";
import { useTranslation } from "./LanguageContext";
import { Modal } from "./Modal";
import "./dialogs.css";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  danger?: boolean;
  /** A checkbox under the message, unticked at first; its state goes to `onConfirm`. */
  option?: string;
  onConfirm: (optionTicked: boolean) => void;
  onCancel: () => void;
}

/** Closing is the caller's business: both callbacks are expected to remove the dialog. */
export function ConfirmDialog({ title, message, confirmLabel, danger = false, option, onConfirm, onCancel }: ConfirmDialogProps) {
  const { t } = useTranslation();
  const [ticked, setTicked] = useState(false);
  const titleId = useId();
  const confirmRef = useRef<HTMLButtonElement>(null);

  return (
    <Modal
      onClose={onCancel}
      overlayTestId="confirm-overlay"
      initialFocus={confirmRef}
      className="fv-confirm"
      role="alertdialog"
      aria-labelledby={titleId}
    >
      <div id={titleId} className="fv-confirm-title">
        {title}
      </div>
      <div className="fv-confirm-message">{message}</div>
      {option !== undefined && (
        <label className="fv-confirm-option">
          <input type="checkbox" data-testid="confirm-option" checked={ticked} onChange={(event) => setTicked(event.target.checked)} />
          {option}
        </label>
      )}
      <div className="fv-confirm-buttons">
        <button type="button" className="fv-button fv-outline fv-small" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button
          ref={confirmRef}
          type="button"
          className={`fv-button fv-small${danger ? " fv-danger" : ""}`}
          data-testid="confirm-button"
          onClick={() => onConfirm(ticked)}
        >
          {confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
