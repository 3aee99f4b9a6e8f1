// Language, theme and palette, accent, font, spell checking, zoom and page width.
// Every choice goes out at once as the whole new record.

import { useEffect, useEffectEvent, useRef, useState, useSyncExternalStore } from "react";
import { ColorPicker } from "../../foundations/ColorPicker";
import { useTranslation } from "../../foundations/LanguageContext";
import { ACCENT_SWATCHES, BASE_PRESETS, SPELLCHECK_OPTIONS, UI_FONTS, ZOOM_MAX, ZOOM_MIN, type Settings } from "../../foundations/settings";
import { accentForeground } from "../../foundations/theme";
import { SlidersIcon } from "../icons";
import { spellCheck, spellCheckNotice } from "../spellCheck";
import { ChoiceButton, ChoiceRow, Choices, Hint, Row, Section } from "./settingsParts";

/** Where the picker starts when the accent is not a custom colour of its own. */
export const PICKER_START = "#7c9cff";
const ZOOM_STEP = 5;

/** A custom accent is any colour that is neither the palette's own nor one of the swatches. */
export function isCustomAccent(accent: string): boolean {
  const lower = accent.toLowerCase();
  return lower !== "default" && !(ACCENT_SWATCHES as readonly string[]).includes(lower);
}

export function AppearanceTab({ settings, pick }: { settings: Settings; pick: (patch: Partial<Settings>) => void }) {
  const { t } = useTranslation();
  return (
    <>
      <Section title={t("common.language")}>
        <Choices
          field="language"
          label={t("common.language")}
          value={settings.language}
          options={[
            { value: "auto", label: t("common.languageAuto") },
            { value: "en", label: "English" },
            { value: "de", label: "Deutsch" },
          ]}
          onPick={(language) => pick({ language })}
        />
        <Hint>{t("common.languageHint")}</Hint>
      </Section>
      <Section title={t("settings.theme")}>
        <ChoiceRow
          field="theme"
          label={t("settings.mode")}
          value={settings.theme}
          options={[
            { value: "auto", label: t("settings.optAuto") },
            { value: "light", label: t("settings.optLight") },
            { value: "dark", label: t("settings.optDark") },
          ]}
          onPick={(theme) => pick({ theme })}
        />
        <div className="fv-settings-label fv-settings-sublabel">{t("settings.baseColor")}</div>
        <Choices
          field="basePreset"
          label={t("settings.baseColor")}
          value={settings.basePreset}
          options={BASE_PRESETS.map((preset) => ({ value: preset.key, label: preset.label }))}
          onPick={(basePreset) => pick({ basePreset })}
        />
      </Section>
      <AccentSection accent={settings.accent} pick={pick} />
      <Section title={t("settings.font")}>
        <Choices
          field="uiFont"
          label={t("settings.font")}
          value={settings.uiFont}
          options={UI_FONTS.map((font) => ({ value: font.key, label: font.label, style: { fontFamily: font.stack } }))}
          onPick={(uiFont) => pick({ uiFont })}
        />
        <Hint>{t("settings.fontHint")}</Hint>
      </Section>
      <SpellCheckSection settings={settings} pick={pick} />
      <Section title={t("settings.editor")}>
        <Row label={t("settings.zoom")}>
          <ZoomSlider zoom={settings.zoom} label={t("settings.zoom")} onZoom={(zoom) => pick({ zoom })} />
        </Row>
        <ChoiceRow
          field="width"
          label={t("settings.pageWidth")}
          value={settings.width}
          options={[
            { value: "narrow", label: t("settings.optNarrow") },
            { value: "wide", label: t("settings.optWide") },
            { value: "full", label: t("settings.optFull") },
          ]}
          onPick={(width) => pick({ width })}
        />
      </Section>
    </>
  );
}

function SpellCheckSection({ settings, pick }: { settings: Settings; pick: (patch: Partial<Settings>) => void }) {
  const { language, t } = useTranslation();
  const report = useSyncExternalStore(spellCheck.subscribe, spellCheck.getReport);
  const notice = spellCheckNotice(settings.spellcheck, report, language);
  return (
    <Section title={t("settings.spellcheck")}>
      <Choices
        field="spellcheck"
        label={t("settings.spellcheck")}
        value={settings.spellcheck}
        options={SPELLCHECK_OPTIONS.map((option) => ({
          value: option.key,
          label: option.key === "auto" ? t("settings.optAuto") : option.key === "off" ? t("settings.optOff") : option.label,
        }))}
        onPick={(spellcheck) => pick({ spellcheck })}
      />
      {notice && (
        <p className="fv-settings-error" data-testid="setting-spellcheck-missing" role="status">
          {notice.text ?? t(notice.key, notice.values)}
        </p>
      )}
      <Hint>{t("settings.spellcheckHint")}</Hint>
    </Section>
  );
}

function AccentSection({ accent, pick }: { accent: string; pick: (patch: Partial<Settings>) => void }) {
  const { t } = useTranslation();
  const custom = isCustomAccent(accent);
  const [pickerColor, setPickerColor] = useState<string | null>(null);
  const open = pickerColor !== null;
  const current = accent.toLowerCase();
  return (
    <Section title={t("settings.accent")}>
      <div className="fv-accent-row">
        <ChoiceButton
          selected={accent === "default"}
          testId="setting-accent-default"
          onClick={() => {
            setPickerColor(null);
            pick({ accent: "default" });
          }}
        >
          {t("settings.accentDefault")}
        </ChoiceButton>
        {ACCENT_SWATCHES.map((swatch) => (
          <button
            key={swatch}
            type="button"
            className={`fv-swatch${current === swatch ? " fv-ringed" : ""}`}
            data-testid={`setting-accent-${swatch.slice(1)}`}
            style={{ background: swatch }}
            title={swatch}
            aria-label={swatch}
            aria-pressed={current === swatch}
            onClick={() => pick({ accent: swatch })}
          />
        ))}
        <button
          type="button"
          className={`fv-swatch fv-swatch-custom${custom ? " fv-filled" : ""}${custom || open ? " fv-ringed" : ""}`}
          data-testid="setting-accent-custom"
          style={custom ? { background: accent, color: accentForeground(accent) } : undefined}
          title={t("settings.customColor")}
          aria-label={t("settings.customColor")}
          aria-expanded={open}
          aria-pressed={custom}
          onClick={() => setPickerColor(open ? null : custom ? accent : PICKER_START)}
        >
          <SlidersIcon />
        </button>
      </div>
      {open && (
        <ColorPicker
          color={pickerColor}
          onChange={(color) => {
            setPickerColor(color);
            pick({ accent: color });
          }}
        />
      )}
    </Section>
  );
}

/**
 * The zoom scales the whole window, this dialog and its slider included: applied on every
 * step of a drag it would move the thumb away from the pointer, and the press could end on
 * another control. A drag shows its value beside the slider and applies it when the pointer
 * is let go; keys (and any change without a press) apply at once.
 */
function ZoomSlider({ zoom, label, onZoom }: { zoom: number; label: string; onZoom: (zoom: number) => void }) {
  const [dragged, setDragged] = useState<number | null>(null);
  const pressed = useRef(false);
  const draft = useRef<number | null>(null);

  // The release may land anywhere once the pointer has left the slider, so the window hears it.
  const release = useEffectEvent(() => {
    if (!pressed.current) return;
    pressed.current = false;
    const value = draft.current;
    draft.current = null;
    setDragged(null);
    if (value !== null) onZoom(value);
  });
  useEffect(() => {
    const listener = () => release();
    window.addEventListener("pointerup", listener, true);
    window.addEventListener("pointercancel", listener, true);
    window.addEventListener("mouseup", listener, true);
    window.addEventListener("blur", listener);
    return () => {
      window.removeEventListener("pointerup", listener, true);
      window.removeEventListener("pointercancel", listener, true);
      window.removeEventListener("mouseup", listener, true);
      window.removeEventListener("blur", listener);
    };
  }, []);

  const shown = dragged ?? zoom;
  return (
    <div className="fv-zoom-slider">
      <input
        type="range"
        data-testid="setting-zoom"
        aria-label={label}
        min={ZOOM_MIN}
        max={ZOOM_MAX}
        step={ZOOM_STEP}
        value={shown}
        onPointerDown={() => (pressed.current = true)}
        onMouseDown={() => (pressed.current = true)}
        onChange={(event) => {
          const value = Number(event.target.value);
          if (!pressed.current) {
            onZoom(value);
            return;
          }
          draft.current = value;
          setDragged(value);
        }}
      />
      <span className="fv-zoom-slider-value" data-testid="setting-zoom-value">
        {shown}%
      </span>
    </div>
  );
}
