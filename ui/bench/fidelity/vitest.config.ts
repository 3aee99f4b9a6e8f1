import { defineConfig } from "vitest/config";

// Measurements against outside material and the speed measures; bench/run_markdown.sh runs them.
export default defineConfig({
  test: {
    root: new URL("../..", import.meta.url).pathname,
    environment: "happy-dom",
    include: ["bench/fidelity/*.fidelity.ts", "bench/*.measure.ts"],
    testTimeout: 0,
  },
});
