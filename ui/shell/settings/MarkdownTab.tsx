// How pages leave as Markdown, how Markdown files come in, and what a paste of
// Markdown-looking text does.

import { useTranslation } from "../../foundations/LanguageContext";
import type { Settings } from "../../foundations/settings";
import { ChoiceRow, Hint, Section } from "./settingsParts";

export function MarkdownTab({ settings, pick }: { settings: Settings; pick: (patch: Partial<Settings>) => void }) {
  const { t } = useTranslation();
  const ask = { value: "ask", label: t("settings.optAsk") } as const;
  return (
    <>
      <Section title={t("settings.export")}>
        <ChoiceRow
          field="mdExportLayout"
          label={t("settings.exportPageWithSubpages")}
          value={settings.mdExportLayout}
          options={[ask, { value: "folder", label: t("settings.optFolder") }, { value: "combined", label: t("settings.optCombined") }]}
          onPick={(mdExportLayout) => pick({ mdExportLayout })}
        />
        <Hint>{t("settings.exportHint")}</Hint>
      </Section>
      <Section title={t("settings.import")}>
        <ChoiceRow
          field="mdImportMapping"
          label={t("settings.importFileBecomes")}
          value={settings.mdImportMapping}
          options={[ask, { value: "single", label: t("settings.optSinglePage") }, { value: "split", label: t("settings.optSplit") }]}
          onPick={(mdImportMapping) => pick({ mdImportMapping })}
        />
        {/* A single page is never split, yet the level stays in view for when splitting returns. */}
        <ChoiceRow
          field="mdSplitLevel"
          label={t("settings.importSplitAt")}
          value={settings.mdSplitLevel}
          disabled={settings.mdImportMapping === "single"}
          options={[
            { value: 1, label: t("settings.optH1") },
            { value: 2, label: t("settings.optH2") },
            { value: 3, label: t("settings.optH3") },
          ]}
          onPick={(mdSplitLevel) => pick({ mdSplitLevel })}
        />
        <Hint>{t("settings.importHint")}</Hint>
      </Section>
      <Section title={t("settings.paste")}>
        <ChoiceRow
          field="mdPasteBehavior"
          label={t("settings.pasteMarkdownLooking")}
          value={settings.mdPasteBehavior}
          options={[ask, { value: "markdown", label: t("settings.optMarkdown") }, { value: "plain", label: t("settings.optPlain") }]}
          onPick={(mdPasteBehavior) => pick({ mdPasteBehavior })}
        />
        <Hint>{t("settings.pasteHint")}</Hint>
      </Section>
    </>
  );
}
