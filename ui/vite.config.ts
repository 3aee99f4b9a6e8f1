import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { componentNotices } from "./tools/notices/noticesPlugin.mjs";

// FV_SERVER names a running folvane-docs-server for `npm run dev`, either as its
// bare address or as the whole first line it prints (address plus ?token=...).
// With the token in it the proxy adds the header itself, so the dev page needs
// no token of its own.
function devProxy() {
  const server = process.env.FV_SERVER;
  if (!server) return undefined;
  const url = new URL(server);
  const token = url.searchParams.get("token");
  return {
    "/ipc": {
      target: url.origin,
      // The host server refuses any Host header but its own address.
      changeOrigin: true,
      headers: token ? { "X-Fv-Token": token } : undefined,
    },
  };
}

// Every engine we run in reads WOFF2; the WOFF fallbacks of the font packages
// would only add dead weight to the executable.
function woff2Only(): Plugin {
  return {
    name: "fv-woff2-only",
    enforce: "pre",
    transform(code, id) {
      if (!id.includes("@fontsource") || !id.endsWith(".css")) return null;
      return { code: code.replace(/,\s*url\([^)]*\.woff\)\s*format\(['"]woff['"]\)/g, ""), map: null };
    },
  };
}

// The product's web address and ownership notice are settings of the build, shown in
// the About tab; unset, the interface shows placeholders of its own.
function buildSettings() {
  return {
    __FV_WEBSITE__: JSON.stringify(process.env.FV_WEBSITE ?? ""),
    __FV_OWNERSHIP_NOTICE__: JSON.stringify(process.env.FV_OWNERSHIP_NOTICE ?? ""),
  };
}

export default defineConfig({
  define: buildSettings(),
  // Relative asset URLs: the same build is served from the app's own scheme and
  // from the host server's loopback address.
  base: "./",
  plugins: [
    react(),
    woff2Only(),
    componentNotices({
      // Checked by hand: its package.json states no licence, its licence file is the MIT licence.
      licenseOf: { khroma: "MIT" },
    }),
  ],
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
    proxy: devProxy(),
  },
  test: {
    environment: "happy-dom",
    include: [
      "*.test.ts",
      "foundations/**/*.test.{ts,tsx}",
      "shell/**/*.test.{ts,tsx}",
      "editor/**/*.test.{ts,tsx}",
      "tools/**/*.test.ts",
      "bench/**/*.test.ts",
    ],
    // Every run ends with its skipped tests and why; a run in which all of them skipped fails.
    reporters: ["default", ["../tools/skips/vitestReporter.mjs", { label: "interface unit tests" }]],
  },
});
