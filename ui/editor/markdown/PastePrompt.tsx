import { useEffect } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import "./markdownDialogs.css";

export interface PastePromptProps {
  onPlain: () => void;
  onMarkdown: () => void;
  onClose: () => void;
}

/** Asks how Markdown-looking pasted text should enter the page. */
export function PastePrompt({ onPlain, onMarkdown, onClose }: PastePromptProps) {
  const { t } = useTranslation();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="fv-md-backdrop" data-testid="paste-prompt" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className="fv-md-panel fv-paste-panel" role="dialog" aria-modal="true" aria-label={t("editor.pasteTitle")}>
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
      </div>
    </div>
  );
}
