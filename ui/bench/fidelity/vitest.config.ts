import { defineConfig } from "vitest/config";

// Measurements against outside material, run by hand: `npx vitest run -c bench/fidelity/vitest.config.ts`.
export default defineConfig({
  test: {
    root: new URL("../..", import.meta.url).pathname,
    environment: "happy-dom",
    include: ["bench/fidelity/*.fidelity.ts"],
    testTimeout: 0,
  },
});
