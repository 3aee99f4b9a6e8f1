// Settings › History: how often an editing session keeps a version, how long
// versions stay and how large the history may grow, what it holds now, and a
// way to clear it. The size belongs to the open workspace and is asked again
// after every clear.

import { useEffect, useState, type KeyboardEvent } from "react";
import { commands, type HistoryUsage } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import type { Settings } from "../../foundations/settings";
import { pluralKey } from "../../foundations/translate";
import { formatSize } from "../cloud/backupFormat";
import { errorText } from "../ShellCore";
import { useDialogs } from "../ShellDialogs";
import { ChoiceRow, Hint, Row, Section } from "../settings/settingsParts";
import { BUDGET_MAX_MIB, BUDGET_MIN_MIB, budgetMiB, HISTORY_INTERVALS, RETENTION_MAX_DAYS, RETENTION_MIN_DAYS, retentionDays } from "./historyPolicy";
import "./historyBin.css";

/** A whole number typed into a field, kept within its range; null when the text is no number. */
export function wholeNumberIn(text: string, min: number, max: number): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  return Math.min(max, Math.max(min, Number.parseInt(text, 10)));
}

/** A number field that takes its value on Enter or when it loses the focus; text that is no number goes back. */
function NumberField({
  value,
  min,
  max,
  unit,
  testId,
  label,
  onCommit,
}: {
  value: number;
  min: number;
  max: number;
  unit: string;
  testId: string;
  label: string;
  onCommit: (value: number) => void;
}) {
  // What is being typed; the stored value shows again once it is taken or given up.
  const [draft, setDraft] = useState<string | null>(null);
  const text = draft ?? String(value);
  const commit = () => {
    if (draft === null) return;
    const next = wholeNumberIn(draft, min, max);
    setDraft(null);
    if (next !== null && next !== value) onCommit(next);
  };
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") commit();
  };
  return (
    <span className="fv-history-number">
      <input
        type="number"
        inputMode="numeric"
        min={min}
        max={max}
        aria-label={label}
        data-testid={testId}
        value={text}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={onKey}
      />
      <span className="fv-settings-label">{unit}</span>
    </span>
  );
}

export function HistorySettings({
  settings,
  pick,
  workspacePath,
}: {
  settings: Settings;
  pick: (patch: Partial<Settings>) => void;
  workspacePath: string | null;
}) {
  const { t } = useTranslation();
  const dialogs = useDialogs();
  const [usage, setUsage] = useState<{ path: string; usage: HistoryUsage | null } | null>(null);
  const [asked, setAsked] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [clearing, setClearing] = useState(false);

  useEffect(() => {
    if (workspacePath === null) return;
    let live = true;
    commands.historyUsage({ path: workspacePath }).then(
      (answer) => live && setUsage({ path: workspacePath, usage: answer }),
      (reason: unknown) => {
        if (!live) return;
        setUsage({ path: workspacePath, usage: null });
        setError(errorText(reason));
      },
    );
    return () => {
      live = false;
    };
  }, [workspacePath, asked]);

  const clear = (path: string) => {
    setClearing(true);
    setError(null);
    commands
      .historyClear({ path })
      .catch((reason: unknown) => setError(errorText(reason)))
      .finally(() => {
        setClearing(false);
        setAsked((count) => count + 1);
      });
  };

  const shown = usage !== null && usage.path === workspacePath ? usage : null;
  const usageText =
    workspacePath === null
      ? t("history.noWorkspace")
      : shown === null
        ? "…"
        : shown.usage === null
          ? t("history.usageUnknown")
          : shown.usage.versions === 0
            ? t("history.usageEmpty")
            : t(pluralKey("history.usage", shown.usage.versions), { size: formatSize(shown.usage.bytes, t), count: shown.usage.versions });

  return (
    <Section title={t("history.section")} testId="history-settings">
      <ChoiceRow
        field="historyIntervalMinutes"
        label={t("history.interval")}
        value={settings.historyIntervalMinutes}
        options={HISTORY_INTERVALS.map((minutes) => ({ value: minutes, label: t("history.minutes", { n: minutes }) }))}
        onPick={(historyIntervalMinutes) => pick({ historyIntervalMinutes })}
      />
      <Row label={t("history.retention")}>
        <NumberField
          value={retentionDays(settings)}
          min={RETENTION_MIN_DAYS}
          max={RETENTION_MAX_DAYS}
          unit={t("history.days")}
          label={t("history.retention")}
          testId="setting-historyRetentionDays"
          onCommit={(historyRetentionDays) => pick({ historyRetentionDays })}
        />
      </Row>
      <Row label={t("history.budget")}>
        <NumberField
          value={budgetMiB(settings)}
          min={BUDGET_MIN_MIB}
          max={BUDGET_MAX_MIB}
          unit={t("history.mib")}
          label={t("history.budget")}
          testId="setting-historyBudgetMiB"
          onCommit={(historyBudgetMiB) => pick({ historyBudgetMiB })}
        />
      </Row>
      <Row label={t("history.usage")}>
        <span className="fv-history-usage" data-testid="history-usage">
          {usageText}
        </span>
      </Row>
      <div className="fv-history-settings-actions">
        <button
          type="button"
          className="fv-button fv-outline fv-small"
          data-testid="history-clear"
          disabled={workspacePath === null || clearing}
          onClick={() => {
            if (workspacePath === null) return;
            dialogs.confirm({
              title: t("history.clearTitle"),
              message: t("history.clearMessage"),
              confirmLabel: t("history.clearConfirm"),
              action: () => clear(workspacePath),
            });
          }}
        >
          {t("history.clear")}
        </button>
      </div>
      {error !== null && (
        <p className="fv-history-error" role="alert" data-testid="history-error">
          {error}
        </p>
      )}
      <Hint>{t("history.hint")}</Hint>
      <label className="fv-history-check">
        <input
          type="checkbox"
          data-testid="setting-historyIncludeInBackups"
          checked={settings.historyIncludeInBackups === true}
          onChange={(event) => pick({ historyIncludeInBackups: event.target.checked })}
        />
        {t("history.includeInBackups")}
      </label>
    </Section>
  );
}
