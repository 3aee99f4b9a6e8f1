import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The interface's layers depend downwards only: foundations knows nothing of
// the shell or the editor, and the editor nothing of the shell.
const layer = (forbidden, why) => ({ regex: `(^|/)(${forbidden.join("|")})(/|$)`, message: why });
const FOUNDATIONS = layer(["shell", "editor"], "foundations must not depend on the shell or the editor");
const EDITOR = layer(["shell"], "the editor must not depend on the shell");

// Test helpers live in testing/ folders and never reach the shipped bundle.
const TEST_HELPERS = layer(["testing"], "product code must not import test helpers (testing/ folders)");
const TEST_FILES = ["**/*.test.{ts,tsx}", "**/testing/**"];

// One rule entry per file: a later config's options replace an earlier one's.
const restrict = (...patterns) => ({ "no-restricted-imports": ["error", { patterns }] });

export default tseslint.config(
  { ignores: ["dist", "node_modules", "coverage"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  { files: ["foundations/**/*.{ts,tsx}"], rules: restrict(FOUNDATIONS) },
  { files: ["editor/**/*.{ts,tsx}"], rules: restrict(EDITOR) },
  { files: ["main.tsx", "shell/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(TEST_HELPERS) },
  { files: ["foundations/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(FOUNDATIONS, TEST_HELPERS) },
  { files: ["editor/**/*.{ts,tsx}"], ignores: TEST_FILES, rules: restrict(EDITOR, TEST_HELPERS) },
  {
    files: ["*.config.{js,ts}", "tools/**/*.mjs"],
    languageOptions: { globals: { ...globals.node } },
  },
);
