// Turns the npm packages a build really contains into component notices: name, version, licence
// expression, repository and the licence text, each text stored once under a short id.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve, sep } from "node:path";

const NODE_MODULES = `${sep}node_modules${sep}`;
// The files a package ships its licence in; a NOTICE travels with the licence it belongs to.
const LICENCE_FILE = /^(licen[cs]e|copying|notice)([.\-_].*)?$/i;

/**
 * The folder of the package a bundled file belongs to, or null for the project's own files.
 * Takes the innermost node_modules, so a nested copy of a package counts as itself.
 * @param {string} file
 */
export function packageRootOf(file) {
  const path = resolve(file.replace(/^\0/, "").replace(/[?#].*$/, ""));
  const at = path.lastIndexOf(NODE_MODULES);
  if (at < 0) return null;
  const parts = path.slice(at + NODE_MODULES.length).split(sep);
  const depth = parts[0]?.startsWith("@") ? 2 : 1;
  if (parts.length <= depth) return null;
  return path.slice(0, at + NODE_MODULES.length) + parts.slice(0, depth).join(sep);
}

/** Line ends, trailing blanks and surrounding empty lines do not make a different text. */
export function normaliseText(text) {
  return text
    .replace(/^\uFEFF/, "")
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map((line) => line.trimEnd())
    .join("\n")
    .trim();
}

/** The first 12 hex digits of the SHA-256 of the normalised text. */
export function textIdOf(text) {
  return createHash("sha256").update(normaliseText(text), "utf8").digest("hex").slice(0, 12);
}

/** The licence expression a package.json states, or "" when it states none. */
export function licenceOf(manifest) {
  const one = (entry) => (typeof entry === "string" ? entry : (entry?.type ?? ""));
  if (manifest.license) return one(manifest.license);
  if (Array.isArray(manifest.licenses)) {
    const all = manifest.licenses.map(one).filter(Boolean);
    return all.length > 1 ? `(${all.join(" OR ")})` : (all[0] ?? "");
  }
  return "";
}

/** The repository address a package.json gives, or "". */
export function repositoryOf(manifest) {
  const repo = manifest.repository;
  const url = typeof repo === "string" ? repo : (repo?.url ?? "");
  // The short forms ("owner/name", "github:owner/name") stand for repositories on GitHub.
  if (/^(github:)?[\w.-]+\/[\w.-]+$/.test(url)) return `https://github.com/${url.replace(/^github:/, "")}`;
  return url;
}

/** The licence files of a package folder, LICENSE before NOTICE, joined into one text. */
function licenceTextIn(root) {
  const names = readdirSync(root)
    .filter((name) => LICENCE_FILE.test(name) && statSync(join(root, name)).isFile())
    .sort((a, b) => Number(/^notice/i.test(a)) - Number(/^notice/i.test(b)) || a.localeCompare(b));
  const text = names.map((name) => normaliseText(readFileSync(join(root, name), "utf8"))).filter(Boolean);
  return text.length ? text.join("\n\n") : null;
}

/**
 * The notices of the given package folders, sorted by name and version.
 * Every package needs a stated licence and a licence file. Two reviewed exceptions, each checked
 * against the package so that a stale entry fails too:
 * - `licenseOf` gives the expression of a package whose package.json states none but whose licence
 *   file names it;
 * - `withoutLicenseFile` names a package that really ships no licence file: it is listed with a null
 *   text, which the interface shows as "licensed under ..., no licence file shipped".
 * Throws one error naming every package that breaks the rule, so a hole never ships.
 * @param {Iterable<string>} roots
 * @param {{ withoutLicenseFile?: string[], licenseOf?: Record<string, string>, generatedAt: string }} options
 */
export function collectNotices(roots, { withoutLicenseFile = [], licenseOf = {}, generatedAt }) {
  const exempt = new Set(withoutLicenseFile);
  const packages = new Map();
  const texts = {};
  const faults = [];
  for (const root of new Set(roots)) {
    const manifest = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
    const { name, version = "" } = manifest;
    const key = `${name}@${version}`;
    if (packages.has(key)) continue;
    const stated = licenceOf(manifest);
    const license = stated || (Object.hasOwn(licenseOf, name) ? licenseOf[name] : "");
    const text = licenceTextIn(root);
    if (!license) faults.push(`${key} states no license`);
    if (stated && Object.hasOwn(licenseOf, name)) faults.push(`${key} states its own license but is given one`);
    if (text === null && !exempt.has(name)) faults.push(`${key} ships no license text`);
    if (text !== null && exempt.has(name)) faults.push(`${key} ships a license text but is listed as shipping none`);
    let textId = null;
    if (text !== null) {
      textId = textIdOf(text);
      texts[textId] = text;
    }
    packages.set(key, { name, version, license, eco: "npm", repo: repositoryOf(manifest), textId });
  }
  if (faults.length) throw new Error(`component notices: ${faults.join("; ")}`);
  const sorted = [...packages.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  return { generatedAt, packages: sorted, texts };
}

/**
 * The date a build is stamped with: SOURCE_DATE_EPOCH when set (reproducible builds), else today,
 * as YYYY-MM-DD in UTC.
 */
export function buildDate(env = process.env, now = new Date()) {
  const epoch = Number(env.SOURCE_DATE_EPOCH);
  const date = env.SOURCE_DATE_EPOCH && Number.isFinite(epoch) ? new Date(epoch * 1000) : now;
  return date.toISOString().slice(0, 10);
}
