// The settings that shape the window, as plain choices. It serves on the
// welcome screen and behind "Settings…" until the full settings dialog lands.

import { useTranslation } from "../foundations/LanguageContext";
import { BASE_PRESETS, SPELLCHECK_OPTIONS, UI_FONTS, ZOOM_MAX, ZOOM_MIN, type Settings } from "../foundations/settings";

const ZOOM_STEPS = Array.from({ length: (ZOOM_MAX - ZOOM_MIN) / 10 + 1 }, (_, i) => ZOOM_MIN + i * 10);

export function QuickSettings({ settings, onChange }: { settings: Settings; onChange: (patch: Partial<Settings>) => void }) {
  const { t } = useTranslation();
  const zoomChoices = ZOOM_STEPS.includes(settings.zoom) ? ZOOM_STEPS : [...ZOOM_STEPS, settings.zoom].sort((a, b) => a - b);
  return (
    <section className="fv-quick-settings" data-testid="quick-settings">
      <Choice
        label={t("common.language")}
        testId="language-select"
        value={settings.language}
        options={[
          { value: "auto", label: t("common.languageAuto") },
          { value: "en", label: "English" },
          { value: "de", label: "Deutsch" },
        ]}
        onChange={(language) => onChange({ language: language as Settings["language"] })}
      />
      <Choice
        label={t("settings.mode")}
        testId="theme-select"
        value={settings.theme}
        options={[
          { value: "auto", label: t("settings.optAuto") },
          { value: "light", label: t("settings.optLight") },
          { value: "dark", label: t("settings.optDark") },
        ]}
        onChange={(value) => onChange({ theme: value as Settings["theme"] })}
      />
      <Choice
        label={t("settings.baseColor")}
        testId="preset-select"
        value={settings.basePreset}
        options={BASE_PRESETS.map((preset) => ({ value: preset.key, label: preset.label }))}
        onChange={(value) => onChange({ basePreset: value as Settings["basePreset"] })}
      />
      <Choice
        label={t("settings.font")}
        testId="font-select"
        value={settings.uiFont}
        options={UI_FONTS.map((font) => ({ value: font.key, label: font.label }))}
        onChange={(value) => onChange({ uiFont: value as Settings["uiFont"] })}
      />
      <Choice
        label={t("settings.zoom")}
        testId="zoom-select"
        value={String(settings.zoom)}
        options={zoomChoices.map((zoom) => ({ value: String(zoom), label: `${zoom}%` }))}
        onChange={(value) => onChange({ zoom: Number(value) })}
      />
      <Choice
        label={t("settings.spellcheck")}
        testId="spellcheck-select"
        value={settings.spellcheck}
        options={SPELLCHECK_OPTIONS.map((option) => ({ value: option.key, label: option.label }))}
        onChange={(value) => onChange({ spellcheck: value as Settings["spellcheck"] })}
      />
      <p className="fv-quick-hint">{t("common.languageHint")}</p>
    </section>
  );
}

interface ChoiceProps {
  label: string;
  testId: string;
  value: string;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
}

function Choice({ label, testId, value, options, onChange }: ChoiceProps) {
  return (
    <label className="fv-choice">
      <span>{label}</span>
      <select data-testid={testId} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}
