// The pop-up grid of page icons under the header's icon row, with a field that
// finds icons by their English or German names.

import { useEffect, useRef, useState } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { useLayer } from "../foundations/useLayer";
import { iconName, searchIcons } from "./iconNames";

export { PAGE_ICONS } from "./iconNames";

export function IconPicker({ onChoose, onClose }: { onChoose: (icon: string | null) => void; onClose: () => void }) {
  const { t, language } = useTranslation();
  const box = useRef<HTMLDivElement>(null);
  const [query, setQuery] = useState("");
  const shown = searchIcons(query);

  useLayer(box, onClose);

  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    // Listening from the next turn on, so the click that opened the picker does not close it again.
    const timer = setTimeout(() => document.addEventListener("click", onClick));
    return () => {
      clearTimeout(timer);
      document.removeEventListener("click", onClick);
    };
  }, [onClose]);

  return (
    <div className="fv-icon-picker" data-testid="icon-picker" ref={box} onClick={(event) => event.stopPropagation()}>
      <input
        type="text"
        className="fv-icon-search"
        data-testid="icon-search"
        placeholder={t("emoji.search")}
        aria-label={t("emoji.search")}
        autoFocus
        spellCheck={false}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          // Enter takes the best match, as in the other search fields.
          if (event.key === "Enter" && shown.length > 0) {
            event.preventDefault();
            onChoose(shown[0]!);
          }
        }}
      />
      <div className="fv-icon-grid">
        {shown.map((icon) => {
          const name = iconName(icon, language);
          return (
            <button
              type="button"
              key={icon}
              className="fv-icon-choice"
              data-testid="icon-choice"
              data-icon={icon}
              title={name}
              aria-label={name}
              onClick={() => onChoose(icon)}
            >
              <PageIcon icon={icon} size={18} />
            </button>
          );
        })}
      </div>
      {shown.length === 0 && (
        <div className="fv-icon-empty" data-testid="icon-no-matches">
          {t("emoji.noMatches")}
        </div>
      )}
      <button type="button" className="fv-icon-remove" data-testid="icon-remove" onClick={() => onChoose(null)}>
        {t("emoji.removeIcon")}
      </button>
    </div>
  );
}
