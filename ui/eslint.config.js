import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Host commands go through the typed client generated from commands.ipc, so that a
// wrong name or key fails the type check; only the client itself calls `invoke`.
const bareInvoke = {
  regex: "(^|/)host$",
  importNames: ["invoke"],
  message: "call host commands through `commands` from foundations/commands.generated",
};

// The interface's layers depend downwards only: foundations knows nothing of
// the shell or the editor, and the editor nothing of the shell.
const layer = (forbidden, why, { invoke = false } = {}) => ({
  "no-restricted-imports": [
    "error",
    {
      patterns: [
        ...(forbidden.length > 0 ? [{ regex: `(^|/)(${forbidden.join("|")})(/|$)`, message: why }] : []),
        ...(invoke ? [] : [bareInvoke]),
      ],
    },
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
    files: ["**/*.{ts,tsx}"],
    rules: layer([], ""),
  },
  {
    files: ["foundations/**/*.{ts,tsx}"],
    rules: layer(["shell", "editor"], "foundations must not depend on the shell or the editor"),
  },
  {
    files: ["foundations/commands.generated.ts", "foundations/host.test.ts"],
    rules: layer(["shell", "editor"], "foundations must not depend on the shell or the editor", { invoke: true }),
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
