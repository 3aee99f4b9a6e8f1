// One line per figure that is set against a floor. bench/run.sh gathers these lines from every
// benchmark into the table it prints last, so each goal is read in one place, with the load the
// machine had when it was measured.

import { loadavg } from "node:os";

export interface FloorRow {
  /** What the user does, and the engine or workspace size where that matters. */
  what: string;
  product: string;
  floor: string;
  /** Product over floor, or the floor over the product where the goal is "faster". */
  ratio: number;
  /** The goal as written, e.g. "<= 2x" or ">= 5x faster". */
  goal: string;
  met: boolean;
  /**
   * The goals are for the desktop app as users run it. A run in another engine or with another
   * compositing mode is shown beside it for comparison, without a verdict of its own.
   */
  reference?: boolean;
}

export function floorRow(row: FloorRow): string {
  const load = loadavg()[0]!.toFixed(2);
  return ["ROW", row.what, row.product, row.floor, `${row.ratio.toFixed(2)}x`, row.goal, row.reference ? "reference" : row.met ? "met" : "MISSED", `load ${load}`].join(" | ");
}
