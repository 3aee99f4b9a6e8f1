// A field over the window where part of a title finds a page (the quick
// switcher, and the choice of where to move a page): arrows choose, Enter
// takes, Escape or a click outside closes. The ranking runs on every keystroke
// over entries folded once per tree, and only the first rows are drawn, so a
// large workspace answers within a frame.

import { useMemo, useRef, useState } from "react";
import { Modal } from "../../foundations/Modal";
import { PageIcon } from "../../foundations/PageIcon";
import { rankWithin, type SwitcherEntry } from "./switcherRank";
import "./quickSwitcher.css";

export interface PagePickerTexts {
  /** The dialog's accessible name. */
  label: string;
  placeholder: string;
  noMatches: string;
  hint: string;
}

export interface PagePickerProps {
  /** What can be chosen, folded once (see `switcherEntries`, `moveTargets`). */
  entries: readonly SwitcherEntry[];
  /** Ids chosen lately, newest first: they come first among equals. */
  recent: readonly string[];
  texts: PagePickerTexts;
  /** Prefix of the parts' test ids: "<prefix>-field", "<prefix>-row" and so on. */
  testId: string;
  /** The chosen entry; the picker is done with it. */
  onChoose: (id: string) => void;
  /** Closed without choosing. */
  onClose: () => void;
  /** False where the opener puts the focus back itself. */
  returnFocus?: boolean;
}

// Enough to fill the list; more rows cost drawing time on every keystroke and show nothing.
const SHOWN = 30;

export function PagePicker({ entries, recent, texts, testId, onChoose, onClose, returnFocus = true }: PagePickerProps) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const list = useRef<HTMLDivElement>(null);
  // Ranked as the text changes, so each keystroke narrows the last answer while the text only grows.
  const [ranked, setRanked] = useState(() => ({ entries, ranking: rankWithin("", entries, recent, SHOWN) }));
  // The tree changed under the open switcher: rank afresh.
  const shown = useMemo(
    () => (ranked.entries === entries ? ranked.ranking : rankWithin(query, entries, recent, SHOWN)).shown,
    [ranked, entries, query, recent],
  );
  const current = Math.min(active, shown.length - 1);

  const choose = (index: number) => {
    const entry = shown[index];
    if (entry) onChoose(entry.id);
  };

  const move = (step: number) => {
    if (shown.length === 0) return;
    const next = (current + step + shown.length) % shown.length;
    setActive(next);
    list.current?.children[next]?.scrollIntoView({ block: "nearest" });
  };

  return (
    <Modal
      onClose={onClose}
      overlayClassName="fv-overlay fv-switcher-overlay"
      overlayTestId={`${testId}-overlay`}
      returnFocus={returnFocus}
      className="fv-switcher"
      aria-label={texts.label}
      data-fv-shortcut-overlay=""
    >
      <input
        className="fv-switcher-field"
        data-testid={`${testId}-field`}
        autoFocus
        spellCheck={false}
        placeholder={texts.placeholder}
        value={query}
        role="combobox"
        aria-expanded="true"
        aria-controls="fv-switcher-list"
        aria-activedescendant={current >= 0 ? `fv-switcher-${current}` : undefined}
        onChange={(event) => {
          const text = event.target.value;
          const before = ranked.entries === entries ? ranked.ranking : undefined;
          setQuery(text);
          setRanked({ entries, ranking: rankWithin(text, entries, recent, SHOWN, before) });
          setActive(0);
        }}
        onKeyDown={(event) => {
          if (event.nativeEvent.isComposing) return;
          const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
          if (step !== undefined) {
            event.preventDefault();
            move(step);
          } else if (event.key === "Enter") {
            event.preventDefault();
            choose(current);
          }
        }}
      />
      <div className="fv-switcher-list" id="fv-switcher-list" role="listbox" ref={list} data-testid={`${testId}-list`}>
        {/* Rows are keyed by place, not by page: a keystroke then rewrites the texts of rows already
            drawn instead of building new ones, which is most of the time a keystroke takes. */}
        {shown.map((entry, index) => (
          <div
            key={index}
            id={`fv-switcher-${index}`}
            role="option"
            aria-selected={index === current}
            className={`fv-switcher-row${index === current ? " fv-active" : ""}`}
            data-testid={`${testId}-row`}
            data-id={entry.id}
            onMouseMove={() => index !== current && setActive(index)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => choose(index)}
          >
            <span className="fv-switcher-icon">
              <PageIcon icon={entry.icon} folder={entry.folder} />
            </span>
            <span className="fv-switcher-title">{entry.title}</span>
            <span className="fv-switcher-trail">{entry.trail.join(" / ")}</span>
          </div>
        ))}
        {shown.length === 0 && (
          <div className="fv-switcher-empty" data-testid={`${testId}-empty`}>
            {texts.noMatches}
          </div>
        )}
      </div>
      <div className="fv-switcher-hint">{texts.hint}</div>
    </Modal>
  );
}
