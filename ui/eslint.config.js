import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The interface's layers depend downwards only: foundations knows nothing of
// the shell or the editor, and the editor nothing of the shell.
const layer = (forbidden, why) => ({
  "no-restricted-imports": [
    "error",
    { patterns: [{ regex: `(^|/)(${forbidden.join("|")})(/|$)`, message: why }] },
  ],
});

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
  {
    files: ["foundations/**/*.{ts,tsx}"],
    rules: layer(["shell", "editor"], "foundations must not depend on the shell or the editor"),
  },
  {
    files: ["editor/**/*.{ts,tsx}"],
    rules: layer(["shell"], "the editor must not depend on the shell"),
  },
  {
    files: ["*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
