// Runs the shell benchmark with the end-to-end package's tools (started from tests/e2e).
export default {
  test: {
    root: new URL(".", import.meta.url).pathname,
    include: [process.env.FV_BENCH_FILE ?? "*.bench.ts"],
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
};
