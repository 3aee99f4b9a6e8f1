// The code block's language list: a search field that keeps the keys while the
// list is open (typing filters, arrows move, Enter picks, Escape closes), so
// nothing typed reaches the code behind it.

import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import { fitPopup } from "../foundations/menuPlacement";
import { filterLanguages } from "./codeLanguages";

export interface CodeLanguageMenuProps {
  /** The block's stored language, marked in the list. */
  current: string;
  onPick: (key: string) => void;
  /** Closing without a choice: Escape, Tab or a click beside the list. */
  onClose: () => void;
}

const keepFocus = (event: React.MouseEvent) => event.preventDefault();

export function CodeLanguageMenu({ current, onPick, onClose }: CodeLanguageMenuProps) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const shown = filterLanguages(query);
  const [active, setActive] = useState(() =>
    Math.max(
      0,
      shown.findIndex((lang) => lang.key === current),
    ),
  );
  const at = Math.min(active, shown.length - 1);
  const menu = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  // Placed once drawn at its full length, so a list filtered shorter stays where it opened.
  useLayoutEffect(() => {
    if (menu.current) fitPopup(menu.current);
    field.current?.focus({ preventScroll: true });
  }, []);

  useLayoutEffect(() => {
    list.current?.querySelector(".code-lang-option.focused")?.scrollIntoView({ block: "nearest" });
  }, [at, query]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    // The editor's and the window's shortcuts wait until the list is closed.
    event.stopPropagation();
    if (event.nativeEvent.isComposing) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step !== undefined && shown.length > 0) {
      event.preventDefault();
      setActive((at + step + shown.length) % shown.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const lang = shown[at];
      if (lang) onPick(lang.key);
    } else if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <>
      <div className="code-lang-backdrop" onMouseDown={keepFocus} onClick={onClose} />
      <div ref={menu} className="code-lang-menu" data-testid="code-lang-menu">
        <input
          ref={field}
          className="code-lang-search"
          data-testid="code-lang-search"
          type="text"
          role="combobox"
          aria-expanded="true"
          aria-controls="fv-code-lang-list"
          aria-activedescendant={shown[at] ? `fv-code-lang-${shown[at].key}` : undefined}
          placeholder={t("code.searchLanguages")}
          spellCheck={false}
          autoComplete="off"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
          }}
          onKeyDown={onKeyDown}
        />
        <div ref={list} id="fv-code-lang-list" className="code-lang-list" role="listbox">
          {shown.length === 0 && <div className="code-lang-none">{t("code.noLanguage")}</div>}
          {shown.map((lang, index) => (
            <div
              key={lang.key}
              id={`fv-code-lang-${lang.key}`}
              role="option"
              aria-selected={index === at}
              data-key={lang.key}
              className={`code-lang-option${lang.key === current ? " active" : ""}${index === at ? " focused" : ""}`}
              onMouseDown={keepFocus}
              onMouseMove={() => index !== at && setActive(index)}
              onClick={() => onPick(lang.key)}
            >
              {lang.name}
            </div>
          ))}
        </div>
      </div>
    </>
  );
}
