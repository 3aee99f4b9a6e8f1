import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import { DEFAULT_SETTINGS, type Settings } from "../../foundations/settings";
import { startLoopbackHost, type HostAnswer, type LoopbackHost } from "../../foundations/testing/loopbackHost";
import { SettingsDialog } from "../settings/SettingsDialog";
import { DialogHost, DialogsContext, ShellDialogs } from "../ShellDialogs";

const MiB = 1024 * 1024;
const answers = new Map<string, () => HostAnswer>();
let host: LoopbackHost;
beforeAll(async () => {
  const answer = (name: string) => () => (answers.get(name) ?? (() => ({ json: null })))();
  host = await startLoopbackHost({
    history_usage: answer("history_usage"),
    history_clear: answer("history_clear"),
    cloud_account: answer("cloud_account"),
  });
});
afterAll(() => host.close());
beforeEach(() => {
  answers.clear();
  host.requests.length = 0;
  host.visit();
});
afterEach(cleanup);

const calls = (command: string) => host.requests.filter((request) => request.command === command);
const usage = (bytes: number, versions: number) => () => ({ json: { bytes, versions } });

/** The settings dialog as the shell draws it, on its History tab, with the shell's confirmations over it. */
function openHistory({ language = "en", workspacePath = "/ws/notes" as string | null } = {}) {
  const changes: Settings[] = [];
  const dialogs = new ShellDialogs();
  function Shell() {
    const [settings, setSettings] = useState<Settings>({ ...DEFAULT_SETTINGS });
    return (
      <DialogsContext.Provider value={dialogs}>
        <SettingsDialog
          settings={settings}
          workspacePath={workspacePath}
          onChange={(next) => {
            changes.push(next);
            setSettings(next);
          }}
          onClose={() => {}}
        />
        <DialogHost dialogs={dialogs} settings={settings} onSettingsChange={() => {}} workspacePath={workspacePath} onCloudRestored={() => {}} />
      </DialogsContext.Provider>
    );
  }
  render(
    <LanguageContext.Provider value={language as "en" | "de"}>
      <Shell />
    </LanguageContext.Provider>,
  );
  fireEvent.click(screen.getByTestId("settings-tab-history"));
  return { changes };
}

const shownUsage = () => screen.getByTestId("history-usage").textContent;

describe("Settings › Page history", () => {
  it.each([
    [2.5 * MiB, 3, "2.5 MB in 3 versions"],
    [800, 1, "1 KB in 1 version"],
    [4096, 0, "Empty"],
  ])("shows %i bytes in %i versions as %s", async (bytes, versions, text) => {
    answers.set("history_usage", usage(bytes, versions));
    openHistory();
    expect(shownUsage()).toBe("…");
    await waitFor(() => expect(shownUsage()).toBe(text));
    expect(calls("history_usage").map((request) => request.args)).toEqual([{ path: "/ws/notes" }]);
  });

  it("clears the history only once confirmed, then shows the size again", async () => {
    answers.set("history_usage", usage(3 * MiB, 40));
    openHistory();
    await waitFor(() => expect(shownUsage()).toBe("3.0 MB in 40 versions"));

    fireEvent.click(screen.getByTestId("history-clear"));
    const question = screen.getByRole("alertdialog");
    expect(within(question).getByText("Clear page history")).toBeTruthy();
    fireEvent.click(within(question).getByText("Cancel"));
    expect(calls("history_clear")).toHaveLength(0);

    answers.set("history_usage", usage(0, 0));
    fireEvent.click(screen.getByTestId("history-clear"));
    fireEvent.click(screen.getByTestId("confirm-button"));
    await waitFor(() => expect(shownUsage()).toBe("Empty"));
    expect(calls("history_clear").map((request) => request.args)).toEqual([{ path: "/ws/notes" }]);
    expect(calls("history_usage")).toHaveLength(2);
  });

  it("shows why a clear failed, and a size it could not read as not known", async () => {
    answers.set("history_usage", () => ({ error: "database is locked" }));
    answers.set("history_clear", () => ({ error: "disk I/O error" }));
    openHistory();
    await waitFor(() => expect(shownUsage()).toBe("Not known"));
    fireEvent.click(screen.getByTestId("history-clear"));
    fireEvent.click(screen.getByTestId("confirm-button"));
    await waitFor(() => expect(screen.getByTestId("history-error").textContent).toBe("disk I/O error"));
  });

  it("without a workspace asks for one and offers nothing to clear", () => {
    openHistory({ workspacePath: null });
    expect(shownUsage()).toBe("Open a workspace to see its history.");
    expect((screen.getByTestId("history-clear") as HTMLButtonElement).disabled).toBe(true);
    expect(calls("history_usage")).toHaveLength(0);
  });

  it.each([
    ["setting-historyRetentionDays", "2", { historyRetentionDays: 7 }],
    ["setting-historyRetentionDays", "5000", { historyRetentionDays: 3650 }],
    ["setting-historyRetentionDays", "30", { historyRetentionDays: 30 }],
    ["setting-historyRetentionDays", "abc", null],
    ["setting-historyRetentionDays", "90", null],
    ["setting-historyBudgetMiB", "1024", { historyBudgetMiB: 1024 }],
    ["setting-historyBudgetMiB", "-5", null],
  ])("%s: typing %s and leaving the field sends %o", (testId, typed, patch) => {
    const { changes } = openHistory();
    const field = screen.getByTestId(testId) as HTMLInputElement;
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    expect(changes).toEqual(patch === null ? [] : [{ ...DEFAULT_SETTINGS, ...patch }]);
    const stored = patch === null ? DEFAULT_SETTINGS[testId.replace("setting-", "") as keyof Settings] : Object.values(patch)[0];
    expect(field.value).toBe(String(stored));
  });

  it("takes the interval and the backup choice at once", () => {
    const { changes } = openHistory();
    expect(screen.getByTestId("setting-historyIntervalMinutes-10").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByTestId("setting-historyIntervalMinutes-30"));
    fireEvent.click(screen.getByTestId("setting-historyIncludeInBackups"));
    expect(changes.at(-1)).toEqual({ ...DEFAULT_SETTINGS, historyIntervalMinutes: 30, historyIncludeInBackups: true });
  });

  it("speaks German", async () => {
    answers.set("history_usage", usage(2.5 * MiB, 3));
    openHistory({ language: "de" });
    expect(screen.getByTestId("settings-tab-history").textContent).toBe("Verlauf");
    const section = screen.getByTestId("history-settings");
    expect(within(section).getByText("Seitenverlauf")).toBeTruthy();
    expect(within(section).getByText("Verlauf löschen…")).toBeTruthy();
    expect(within(section).getByText("Versionen aufbewahren für")).toBeTruthy();
    await waitFor(() => expect(shownUsage()).toBe("2.5 MB in 3 Versionen"));
  });
});
