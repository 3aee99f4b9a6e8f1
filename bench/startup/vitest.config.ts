// Runs the start-up benchmark with the end-to-end package's tools (started from tests/e2e).
export default {
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: ["*.bench.ts"],
    fileParallelism: false,
    testTimeout: 3_600_000,
    hookTimeout: 1_800_000,
  },
};
