// Build step that writes "component-notices.json" beside the interface: every npm package with code,
// styles or files in the output, read from the bundle itself rather than from package.json, so a
// dependency that is declared but never shipped stays out and one pulled in indirectly is listed.
import { resolve } from "node:path";
import { buildDate, collectNotices, packageRootOf } from "./collectNotices.mjs";

export const NOTICES_FILE = "component-notices.json";

/**
 * The package folders behind a finished bundle. A module counts when it rendered code or is a
 * style sheet (whose code leaves the chunk for a .css file); an asset counts through the files it
 * was made from.
 * @param {Record<string, any>} bundle
 * @param {string} root the project folder that asset source names are relative to
 */
export function bundledPackageRoots(bundle, root) {
  const roots = new Set();
  const add = (file) => {
    const packageRoot = packageRootOf(resolve(root, file));
    if (packageRoot) roots.add(packageRoot);
  };
  for (const output of Object.values(bundle)) {
    if (output.type === "chunk") {
      for (const [id, module] of Object.entries(output.modules)) {
        if (module.renderedLength > 0 || /\.css($|\?)/.test(id)) add(id);
      }
    } else {
      for (const file of output.originalFileNames ?? []) add(file);
    }
  }
  return roots;
}

/** @param {{ withoutLicenseFile?: string[] }} [options] */
export function componentNotices(options = {}) {
  let root = process.cwd();
  return {
    name: "fv-component-notices",
    apply: "build",
    configResolved(config) {
      root = config.root;
    },
    generateBundle(_output, bundle) {
      let notices;
      try {
        notices = collectNotices(bundledPackageRoots(bundle, root), { ...options, generatedAt: buildDate() });
      } catch (error) {
        this.error(error instanceof Error ? error.message : String(error));
      }
      this.emitFile({ type: "asset", fileName: NOTICES_FILE, source: JSON.stringify(notices) });
    },
  };
}
