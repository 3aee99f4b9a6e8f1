import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import layerImports from "./tools/lint/layerImports.mjs";

// Host commands go through the typed client generated from commands.ipc, so that a
// wrong name or key fails the type check; only the client itself calls `invoke`.
const BARE_INVOKE = {
  regex: "(^|/)host$",
  importNames: ["invoke"],
  message: "call host commands through `commands` from foundations/commands.generated",
};

// The interface's layers depend downwards only: foundations knows nothing of
// the shell or the editor, and the editor nothing of the shell.
const layer = (forbidden, why) => ({ regex: `(^|/)(${forbidden.join("|")})(/|$)`, message: why });
const FOUNDATIONS = layer(["shell", "editor"], "foundations must not depend on the shell or the editor");
const EDITOR = layer(["shell"], "the editor must not depend on the shell");

// Test helpers live in testing/ folders and never reach the shipped bundle.
const TEST_HELPERS = layer(["testing"], "product code must not import test helpers (testing/ folders)");
const TEST_FILES = ["**/*.test.{ts,tsx}", "**/testing/**"];

// One rule entry per file: a later config's options replace an earlier one's. The second rule holds
// import(), import types and import.meta.glob, which no-restricted-imports does not see, to the same patterns.
const restrict = (...patterns) => ({
  "no-restricted-imports": ["error", { patterns }],
  "layers/dynamic-imports": ["error", { patterns }],
});

export default tseslint.config(
  { ignores: ["dist", "node_modules", "coverage"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks, layers: layerImports },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  { files: ["**/*.{ts,tsx}"], rules: restrict(BARE_INVOKE) },
  { files: ["foundations/**/*.{ts,tsx}"], rules: restrict(FOUNDATIONS, BARE_INVOKE) },
  { files: ["editor/**/*.{ts,tsx}"], rules: restrict(EDITOR, BARE_INVOKE) },
  { files: ["main.tsx", "shell/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(TEST_HELPERS, BARE_INVOKE) },
  { files: ["foundations/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(FOUNDATIONS, TEST_HELPERS, BARE_INVOKE) },
  { files: ["editor/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(EDITOR, TEST_HELPERS, BARE_INVOKE) },
  { files: ["foundations/commands.generated.ts", "foundations/host.test.ts"], rules: restrict(FOUNDATIONS) },
  {
    files: ["*.config.{js,ts}", "tools/**/*.mjs"],
    languageOptions: { globals: { ...globals.node } },
  },
);
