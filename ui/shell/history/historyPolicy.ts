// The page history's limits as the settings give them, kept inside what the
// host accepts whatever an older or edited settings record holds.

import type { Settings } from "../../foundations/settings";

export const RETENTION_MIN_DAYS = 7;
export const RETENTION_MAX_DAYS = 3650;
export const BUDGET_MIN_MIB = 16;
export const BUDGET_MAX_MIB = 1024 * 1024;
export const HISTORY_INTERVALS = [5, 10, 30] as const;

const MIB = 1024 * 1024;

function clampWhole(value: unknown, min: number, max: number, fallback: number): number {
  const number = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(max, Math.max(min, number));
}

export function retentionDays(settings: Pick<Settings, "historyRetentionDays">): number {
  return clampWhole(settings.historyRetentionDays, RETENTION_MIN_DAYS, RETENTION_MAX_DAYS, 90);
}

export function budgetMiB(settings: Pick<Settings, "historyBudgetMiB">): number {
  return clampWhole(settings.historyBudgetMiB, BUDGET_MIN_MIB, BUDGET_MAX_MIB, 512);
}

export function pruneArgs(settings: Pick<Settings, "historyRetentionDays" | "historyBudgetMiB">): { retentionDays: number; budgetBytes: number } {
  return { retentionDays: retentionDays(settings), budgetBytes: budgetMiB(settings) * MIB };
}
