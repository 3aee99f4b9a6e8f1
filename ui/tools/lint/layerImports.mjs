// ESLint's no-restricted-imports sees only import and export declarations. A module is also reached
// by `import("…")`, by the type `typeof import("…")` and by `import.meta.glob("…")`, so this rule
// holds those to the same patterns; a dynamic import whose module is computed cannot be checked at
// all and is refused outright.
//
// Options: { patterns: [{ regex, message }] }, the shape no-restricted-imports takes; patterns that
// restrict only some names (importNames) are left to that rule.

function textOf(node) {
  if (node?.type === "Literal" && typeof node.value === "string") return node.value;
  // A template's fixed parts still name the folders: `../shell/${name}` goes to the shell.
  if (node?.type === "TemplateLiteral") return node.quasis.map((quasi) => quasi.value.cooked ?? "").join("*");
  return undefined;
}

function isImportMetaGlob(callee) {
  return (
    callee.type === "MemberExpression" &&
    callee.object.type === "MetaProperty" &&
    callee.object.meta.name === "import" &&
    callee.object.property.name === "meta" &&
    !callee.computed &&
    callee.property.name === "glob"
  );
}

const dynamicImports = {
  meta: {
    type: "problem",
    docs: { description: "hold dynamic imports, import types and import.meta.glob to the layer patterns" },
    schema: [
      {
        type: "object",
        properties: {
          patterns: {
            type: "array",
            items: {
              type: "object",
              properties: {
                regex: { type: "string" },
                message: { type: "string" },
                importNames: { type: "array", items: { type: "string" } },
              },
              required: ["regex"],
            },
          },
        },
        additionalProperties: false,
      },
    ],
    messages: {
      restricted: "'{{module}}' is restricted from being used by a pattern. {{why}}",
      computed: "a dynamic import must name its module in the source, so the layer rules can check it",
    },
  },
  create(context) {
    const patterns = (context.options[0]?.patterns ?? [])
      .filter((pattern) => !pattern.importNames)
      .map((pattern) => ({ regex: new RegExp(pattern.regex), why: pattern.message ?? "" }));
    if (patterns.length === 0) return {};

    const check = (node, module) => {
      const hit = patterns.find((pattern) => pattern.regex.test(module));
      if (hit) context.report({ node, messageId: "restricted", data: { module, why: hit.why } });
    };

    return {
      ImportExpression(node) {
        const module = textOf(node.source);
        if (module === undefined) context.report({ node, messageId: "computed" });
        else check(node, module);
      },
      TSImportType(node) {
        const module = textOf(node.source ?? node.argument?.literal);
        if (module !== undefined) check(node, module);
      },
      CallExpression(node) {
        if (!isImportMetaGlob(node.callee)) return;
        const first = node.arguments[0];
        const globs = first?.type === "ArrayExpression" ? first.elements : [first];
        for (const glob of globs) {
          const module = textOf(glob);
          if (module === undefined) context.report({ node, messageId: "computed" });
          else check(node, module.replace(/^!/, ""));
        }
      },
    };
  },
};

export default { rules: { "dynamic-imports": dynamicImports } };
