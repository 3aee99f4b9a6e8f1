// Behind "Settings…" until the full settings dialog lands: the window's
// settings as plain choices, closed by Escape, the overlay or "Done".

import { useEffect, useEffectEvent } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import type { Settings } from "../foundations/settings";
import { QuickSettings } from "./QuickSettings";

export function SettingsStandIn({
  settings,
  onChange,
  onClose,
}: {
  settings: Settings;
  onChange: (patch: Partial<Settings>) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const close = useEffectEvent(() => onClose());
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      close();
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, []);
  return (
    <div className="fv-overlay" data-testid="settings-dialog" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <div className="fv-confirm fv-settings-stand-in" role="dialog" aria-modal="true" aria-label={t("settings.title")}>
        <div className="fv-confirm-title">{t("settings.title")}</div>
        <QuickSettings settings={settings} onChange={onChange} />
        <div className="fv-confirm-buttons">
          <button type="button" className="fv-button fv-small" onClick={onClose}>
            {t("common.done")}
          </button>
        </div>
      </div>
    </div>
  );
}
