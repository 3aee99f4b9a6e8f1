// Refuses a built interface that carries test scaffolding: window hooks named
// __fv..., or the markers of a test page. Run after `vite build`; exits 1 and
// names each file and marker found. The window's own channel flag (__FV_...)
// is product code, so the markers are matched case-sensitively.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const MARKERS = ["__fv", "editor-test"];
// Test code can only hide in what the web view runs or reads as text.
const TEXT_FILE = /\.(m?js|css|html|json|svg|map)$/;

function* files(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else yield path;
  }
}

/** Each text file of `dir` holding a marker, with the markers it holds. */
export function testScaffoldingIn(dir) {
  const found = [];
  for (const path of files(dir)) {
    if (!TEXT_FILE.test(path)) continue;
    const text = readFileSync(path, "utf8");
    const markers = MARKERS.filter((marker) => text.includes(marker));
    if (markers.length) found.push({ file: relative(dir, path), markers });
  }
  return found;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] ?? fileURLToPath(new URL("../dist", import.meta.url));
  let found;
  try {
    if (!statSync(dir).isDirectory()) throw new Error("not a folder");
    found = testScaffoldingIn(dir);
  } catch (error) {
    console.error(`cannot check the built interface in ${dir}: ${error.message}`);
    process.exit(1);
  }
  for (const { file, markers } of found) console.error(`test scaffolding in the built interface: ${file} holds ${markers.join(", ")}`);
  process.exit(found.length ? 1 : 0);
}
