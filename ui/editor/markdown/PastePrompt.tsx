import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import "./markdownDialogs.css";

export interface PastePromptProps {
  onPlain: () => void;
  onMarkdown: () => void;
  onClose: () => void;
}

/** Asks how Markdown-looking pasted text should enter the page. */
export function PastePrompt({ onPlain, onMarkdown, onClose }: PastePromptProps) {
  const { t } = useTranslation();
  return (
    // The editor's caret is its own business once the text is in: the focus is not put back over it.
    <Modal
      onClose={onClose}
      overlayClassName="fv-md-backdrop"
      overlayTestId="paste-prompt"
      returnFocus={false}
      className="fv-md-panel fv-paste-panel"
      aria-label={t("editor.pasteTitle")}
    >
      <h3 className="fv-md-title">{t("editor.pasteTitle")}</h3>
      <p className="fv-md-body">{t("editor.pasteBody")}</p>
      <div className="fv-md-buttons">
        <button type="button" className="fv-md-button outlined" data-testid="paste-plain" onClick={onPlain}>
          {t("editor.pastePlain")}
        </button>
        <button type="button" className="fv-md-button primary" data-testid="paste-markdown" onClick={onMarkdown} autoFocus>
          {t("editor.pasteMarkdown")}
        </button>
      </div>
      <p className="fv-md-note">{t("editor.pasteHint")}</p>
    </Modal>
  );
}
