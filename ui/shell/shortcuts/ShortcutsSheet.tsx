// The sheet that lists the keyboard shortcuts: the shell's own and the
// editor's. Escape, a click outside or the same shortcut again closes it.

import { Fragment } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import { APP_SHORTCUTS, EDITOR_SHORTCUTS, keyLabel, type ShortcutRow } from "./shortcutKeys";
import "./shortcuts.css";

/** The opener gives the focus back itself. */
export function ShortcutsSheet({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const rows = (list: readonly ShortcutRow[]) =>
    list.map((row) => (
      <div className="fv-shortcut-row" key={row.label} data-testid="shortcut-row">
        <span>{t(row.label)}</span>
        <span className="fv-shortcut-keys">
          {row.keys.map((combo, index) => (
            <Fragment key={index}>
              {index > 0 && <span className="fv-shortcut-or">{t("shortcuts.or")}</span>}
              {combo.map((key) => (
                <kbd key={key}>{keyLabel(key)}</kbd>
              ))}
            </Fragment>
          ))}
        </span>
      </div>
    ));
  return (
    <Modal
      onClose={onClose}
      overlayClassName="fv-overlay fv-switcher-overlay"
      overlayTestId="shortcuts-overlay"
      returnFocus={false}
      className="fv-switcher fv-shortcuts"
      aria-label={t("shortcuts.title")}
      data-fv-shortcut-overlay=""
      data-testid="shortcuts-sheet"
    >
      <div className="fv-shortcuts-title">{t("shortcuts.title")}</div>
      <div className="fv-shortcuts-columns">
        <section>
          <h3>{t("shortcuts.groupApp")}</h3>
          {rows(APP_SHORTCUTS)}
        </section>
        <section>
          <h3>{t("shortcuts.groupEditor")}</h3>
          {rows(EDITOR_SHORTCUTS)}
        </section>
      </div>
    </Modal>
  );
}
