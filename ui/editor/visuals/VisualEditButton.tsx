import { useTranslation } from "../../foundations/LanguageContext";
import type { TranslationKey } from "../../foundations/translate";

/** The stage's corner button: a pencil that opens the panel, a cross that closes it. */
export function VisualEditButton({ editing, editLabel, onClick }: { editing: boolean; editLabel: TranslationKey; onClick: () => void }) {
  const { t } = useTranslation();
  const label = t(editing ? "visuals.closeEditor" : editLabel);
  return (
    <button
      type="button"
      className="fv-visual-editbtn"
      title={label}
      aria-label={label}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
        {editing ? (
          <>
            <path d="M18 6 6 18" />
            <path d="m6 6 12 12" />
          </>
        ) : (
          <>
            <path d="M17 3a2.85 2.85 0 0 1 4 4L7.5 20.5 2 22l1.5-5.5Z" />
            <path d="m15 5 4 4" />
          </>
        )}
      </svg>
    </button>
  );
}
