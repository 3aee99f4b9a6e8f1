// Adds the Debian packages the host executables link against to the interface's component notices:
// the files the linker is given (one absolute path a line) lead to their packages through dpkg, and
// each package's copyright file gives its licence and text. A package whose copyright file cannot be
// read fails the step with its name, so the list never ships with a hole.
//
// usage: hostNotices.mjs --files LIST --out FILE [--npm FILE] [--license PACKAGE=EXPRESSION...]
//        [--doc-root DIR] (where the copyright files are; /usr/share/doc)
// --license gives the licence of a package whose copyright file is free-form and names none; it is
// refused for a file that names its own, so a stale entry cannot hide a change.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { buildDate, normaliseText, textIdOf } from "../../ui/tools/notices/collectNotices.mjs";

/** The paragraphs of a Debian control-style file, each a map of lower-case field to value. */
export function paragraphsOf(text) {
  return text
    .replace(/\r\n?/g, "\n")
    .split(/\n[ \t]*\n/)
    .map((block) => {
      const fields = {};
      let last = null;
      for (const line of block.split("\n")) {
        if (/^[ \t]/.test(line) && last) fields[last] += `\n${line.trim()}`;
        else {
          const match = /^([\w-]+):[ \t]*(.*)$/.exec(line);
          if (match) fields[(last = match[1].toLowerCase())] = match[2].trim();
        }
      }
      return fields;
    })
    .filter((fields) => Object.keys(fields).length);
}

/**
 * Licence and upstream address from a copyright file. A machine-readable file names the licence of
 * its "Files: *" paragraph (or, lacking one, of every Files paragraph); a free-form file has none
 * to give, and its text stands on its own.
 */
export function copyrightSummary(text) {
  const paragraphs = paragraphsOf(text);
  const header = paragraphs[0] ?? {};
  if (!header.format) return { license: "", repo: "" };
  const files = paragraphs.filter((p) => p.files !== undefined && p.license);
  const name = (p) => p.license.split("\n")[0].trim();
  const main = files.find((p) => p.files.split(/\s+/).includes("*"));
  const license = main ? name(main) : [...new Set(files.map(name))].join(" AND ");
  return { license, repo: header.source?.split(/\s+/).find((word) => /^https?:\/\//.test(word)) ?? "" };
}

function run(command, args) {
  try {
    return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    // dpkg -S still lists the paths it found when it misses some.
    if (typeof error.stdout === "string") return error.stdout;
    throw error;
  }
}

/** The package owning each file; merged /usr systems register some files under /lib only. */
export function packagesOwning(files) {
  const candidates = new Map();
  for (const file of files) {
    const real = existsSync(file) ? realpathSync(file) : file;
    const alias = real.startsWith("/usr/") ? real.slice(4) : `/usr${real}`;
    candidates.set(file, [real, alias, file]);
  }
  const owner = new Map();
  const queries = [...new Set([...candidates.values()].flat())];
  for (const line of run("dpkg", ["-S", ...queries]).split("\n")) {
    const match = /^([^:,]+)(?::[\w-]+)?: (.+)$/.exec(line);
    if (match && !owner.has(match[2])) owner.set(match[2], match[1]);
  }
  const found = new Map();
  const missing = [];
  for (const [file, names] of candidates) {
    const name = names.map((candidate) => owner.get(candidate)).find(Boolean);
    if (name) found.set(file, name);
    else missing.push(file);
  }
  if (missing.length) throw new Error(`component notices: no package owns ${missing.join(", ")}`);
  return found;
}

/** The notice of each package, read from its copyright file under `docRoot`. */
export function debianNotices(names, { docRoot = "/usr/share/doc", licenseOf = {}, versions = versionsOf(names) } = {}) {
  const packages = [];
  const texts = {};
  const faults = [];
  for (const name of [...new Set(names)].sort()) {
    const file = `${docRoot}/${name}/copyright`;
    let text;
    try {
      text = normaliseText(readFileSync(file, "utf8"));
    } catch {
      text = "";
    }
    if (!text) {
      faults.push(`${name} has no copyright file`);
      continue;
    }
    const summary = copyrightSummary(text);
    const given = Object.hasOwn(licenseOf, name) ? licenseOf[name] : "";
    if (summary.license && given) faults.push(`${name} names its own license but is given one`);
    if (!summary.license && !given) faults.push(`${name} names no license in its copyright file`);
    const license = summary.license || given;
    const repo = summary.repo;
    const textId = textIdOf(text);
    texts[textId] = text;
    const version = versions.get(name) ?? { version: "", homepage: "" };
    packages.push({ name, version: version.version, license, eco: "deb", repo: repo || version.homepage, textId });
  }
  if (faults.length) throw new Error(`component notices: ${faults.join("; ")}`);
  return { packages, texts };
}

function versionsOf(names) {
  const out = run("dpkg-query", ["-W", "-f", "${Package}\t${Version}\t${Homepage}\n", ...new Set(names)]);
  const versions = new Map();
  for (const line of out.split("\n")) {
    const [name, version, homepage] = line.split("\t");
    if (name) versions.set(name, { version, homepage: homepage ?? "" });
  }
  return versions;
}

/** The interface's list (possibly absent) with the host's packages after its own. */
export function mergeNotices(npm, host, generatedAt) {
  return {
    generatedAt: npm?.generatedAt || generatedAt,
    packages: [...(npm?.packages ?? []), ...host.packages],
    texts: { ...(npm?.texts ?? {}), ...host.texts },
  };
}

function main(argv) {
  const option = (name) => {
    const at = argv.indexOf(name);
    return at >= 0 ? argv[at + 1] : undefined;
  };
  const licenseOf = {};
  argv.forEach((arg, at) => {
    if (arg !== "--license") return;
    const [name, ...expression] = (argv[at + 1] ?? "").split("=");
    licenseOf[name] = expression.join("=");
  });
  const listFile = option("--files");
  const outFile = option("--out");
  const npmFile = option("--npm");
  if (!listFile || !outFile) throw new Error("usage: hostNotices.mjs --files LIST --out FILE [--npm FILE] [--license P=E]");
  const files = readFileSync(listFile, "utf8").split("\n").map((line) => line.trim()).filter(Boolean);
  const owners = packagesOwning(files);
  const host = debianNotices([...owners.values()], { licenseOf, docRoot: option("--doc-root") ?? "/usr/share/doc" });
  const npm = npmFile && existsSync(npmFile) ? JSON.parse(readFileSync(npmFile, "utf8")) : null;
  const merged = mergeNotices(npm, host, buildDate());
  mkdirSync(dirname(outFile), { recursive: true });
  const text = JSON.stringify(merged);
  // Rewritten only when it changes, so the executables are not packed and linked again for nothing.
  if (!existsSync(outFile) || readFileSync(outFile, "utf8") !== text) writeFileSync(outFile, text);
}

if (process.argv[1] && realpathSync(process.argv[1]) === realpathSync(new URL(import.meta.url).pathname)) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(error instanceof Error ? error.message : String(error));
    process.exit(1);
  }
}
