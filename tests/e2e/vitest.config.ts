import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["specs/**/*.test.ts"],
    // One app at a time: each launch is a whole desktop app or browser on a 2-core machine.
    fileParallelism: false,
    testTimeout: 120_000,
    // A whole desktop app under a virtual display on 2 shared cores: a floating menu can miss
    // one paint. One more try keeps that from failing a run; a real fault fails twice.
    retry: 1,
    hookTimeout: 120_000,
    // Then the skipped tests and why; a run in which all of them skipped fails.
    reporters: [
      "default",
      "./harness/retryReporter.ts",
      ["../../tools/skips/vitestReporter.mjs", { label: `end-to-end in ${process.env.FV_E2E_ENGINE ?? "webkit"}` }],
    ],
  },
});
