// Keeping a workspace's page history in shape while it is open: a check when
// the workspace opens (a damaged file is moved aside by the host and said so
// once), then thinning by age and trimming to the size budget, again every
// hour. None of it is awaited by opening or saving; a failure is one line in
// the error bar and the workspace works on without history.

import { commands } from "../../foundations/commands.generated";
import { loadSettings, type Settings } from "../../foundations/settings";
import type { ShellCoreAccess } from "../ShellCore";
import type { HistoryNotices } from "./historyNotices";
import { pruneArgs } from "./historyPolicy";

/** The first check waits this long, so the remembered page and the index check go first on the host's worker. */
export const HISTORY_CHECK_DELAY_MS = 1_500;
export const HISTORY_PRUNE_EVERY_MS = 60 * 60 * 1000;

export class HistoryUpkeep {
  private m_path: string | null = null;
  private m_first: ReturnType<typeof setTimeout> | null = null;
  private m_hourly: ReturnType<typeof setInterval> | null = null;
  private readonly m_unwatch: () => void;

  /** `settings` is read at each prune, so a changed retention or budget counts from the next one. */
  constructor(
    private readonly core: Pick<ShellCoreAccess, "state" | "watch">,
    private readonly notices: Pick<HistoryNotices, "unavailable" | "repaired">,
    private readonly settings: () => Pick<Settings, "historyRetentionDays" | "historyBudgetMiB"> = loadSettings,
  ) {
    this.m_unwatch = core.watch(() => {
      if (core.state.path !== this.m_path) this.opened(core.state.path);
    });
    if (core.state.path !== null) this.opened(core.state.path);
  }

  private stopTimers(): void {
    if (this.m_first !== null) clearTimeout(this.m_first);
    if (this.m_hourly !== null) clearInterval(this.m_hourly);
    this.m_first = null;
    this.m_hourly = null;
  }

  private opened(path: string | null): void {
    this.stopTimers();
    this.m_path = path;
    if (path === null) return;
    this.m_first = setTimeout(() => {
      this.m_first = null;
      void this.checkThenPrune(path);
    }, HISTORY_CHECK_DELAY_MS);
    this.m_hourly = setInterval(() => void this.prune(path), HISTORY_PRUNE_EVERY_MS);
  }

  private stillOpen(path: string): boolean {
    return this.m_path === path && this.core.state.path === path;
  }

  private async checkThenPrune(path: string): Promise<void> {
    try {
      const check = await commands.historyCheck({ path });
      if (!this.stillOpen(path)) return;
      if (check && typeof check.repaired === "string" && check.repaired !== "") this.notices.repaired(check.repaired);
    } catch (reason) {
      if (this.stillOpen(path)) this.notices.unavailable(reason);
      return;
    }
    await this.prune(path);
  }

  private async prune(path: string): Promise<void> {
    if (!this.stillOpen(path)) return;
    try {
      await commands.historyPrune({ path, ...pruneArgs(this.settings()) });
    } catch (reason) {
      if (this.stillOpen(path)) this.notices.unavailable(reason);
    }
  }

  stop(): void {
    this.stopTimers();
    this.m_unwatch();
    this.m_path = null;
  }
}
