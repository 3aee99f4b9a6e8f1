#!/usr/bin/env python3
"""Writes the package's copyright file: the app's own notice, then every component built into the
executables with its licence, and the licence texts.

The list comes from the component notices file when the build made one. Without it, the host
libraries the build names (--host) are listed and the interface's components are found by
walking the production dependencies of ui/package.json through ui/node_modules."""

import argparse
import hashlib
import json
import os
import re
import sys

LICENSE_FILES = ("LICENSE", "LICENSE.md", "LICENSE.txt", "LICENCE", "LICENCE.md", "license", "license.md",
                 "LICENSE-MIT", "COPYING")


# Licences whose full text every Debian system carries: the copyright file names the shared copy
# instead of repeating it (the heading that starts each is matched, whatever the wrapping).
COMMON_LICENSES = [
    (r"Apache License\s+Version 2\.0, January 2004", "Apache-2.0"),
    (r"GNU LESSER GENERAL PUBLIC LICENSE\s+Version 3", "LGPL-3"),
    (r"GNU LESSER GENERAL PUBLIC LICENSE\s+Version 2\.1", "LGPL-2.1"),
    (r"GNU GENERAL PUBLIC LICENSE\s+Version 3", "GPL-3"),
    (r"GNU GENERAL PUBLIC LICENSE\s+Version 2", "GPL-2"),
    (r"GNU Free Documentation License\s+Version 1\.3", "GFDL-1.3"),
    (r"GNU Free Documentation License\s+Version 1\.2", "GFDL-1.2"),
    (r"Mozilla Public License,?\s+[Vv]ersion 2\.0", "MPL-2.0"),
    (r"Creative Commons Legal Code\s+CC0 1\.0 Universal", "CC0-1.0"),
]


def shorten_common(text):
    """The text up to the first common licence's own words, then where the system keeps each one
    that the text holds (a dual-licensed component may carry two)."""
    found = [(m.start(), name) for pattern, name in COMMON_LICENSES for m in [re.search(pattern, text)] if m]
    if not found:
        return text
    start = text.rfind("\n", 0, min(at for at, _ in found)) + 1
    kept = text[:start].rstrip()
    names = [name for _, name in sorted(found)]
    notes = "\n".join(f"The full text of the {name} licence is in /usr/share/common-licenses/{name}." for name in names)
    return (kept + "\n\n" + notes) if kept else notes


def repo_address(repository):
    if isinstance(repository, dict):
        repository = repository.get("url")
    if not isinstance(repository, str) or not repository:
        return None
    address = repository.removeprefix("git+")
    address = address.removesuffix(".git")
    if address.startswith("github:"):
        address = "https://github.com/" + address[len("github:"):]
    elif "://" not in address and address.count("/") == 1 and not address.startswith("git@"):
        address = "https://github.com/" + address
    return address


def license_text(folder):
    for name in LICENSE_FILES:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
    return None


def interface_components(ui_dir):
    """The production dependency closure of the interface, as found in its node_modules."""
    modules = os.path.join(ui_dir, "node_modules")
    with open(os.path.join(ui_dir, "package.json"), encoding="utf-8") as f:
        wanted = list(json.load(f).get("dependencies", {}))
    packages, texts, seen = [], {}, set()
    while wanted:
        name = wanted.pop(0)
        if name in seen:
            continue
        seen.add(name)
        folder = os.path.join(modules, name)
        try:
            with open(os.path.join(folder, "package.json"), encoding="utf-8") as f:
                meta = json.load(f)
        except OSError:
            continue  # an optional dependency of another platform
        text = license_text(folder)
        text_id = None
        if text is not None:
            text_id = hashlib.sha256(text.encode()).hexdigest()[:12]
            texts[text_id] = text
        license_name = meta.get("license")
        if isinstance(license_name, dict):
            license_name = license_name.get("type")
        packages.append({"name": name, "version": meta.get("version", ""), "license": license_name or "unknown",
                         "eco": "npm", "repo": repo_address(meta.get("repository")), "textId": text_id})
        wanted.extend(meta.get("dependencies", {}))
    packages.sort(key=lambda p: p["name"])
    return packages, texts


def host_components(pairs):
    packages = []
    for item in pairs:
        name, version, license_name, repo = item.split("|")
        packages.append({"name": name, "version": version, "license": license_name, "eco": "host", "repo": repo,
                         "textId": None})
    return packages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--notices", help="the component notices file, when the build made one")
    parser.add_argument("--ui", help="the interface folder, read when there is no notices file")
    parser.add_argument("--host", action="append", default=[], help="name|version|license|repo of a host component")
    parser.add_argument("--license", default="", help="the app's own licence")
    parser.add_argument("--source", default="")
    args = parser.parse_args()

    if args.notices and os.path.isfile(args.notices):
        with open(args.notices, encoding="utf-8") as f:
            notices = json.load(f)
        packages, texts = notices.get("packages", []), notices.get("texts", {})
    else:
        packages, texts = interface_components(args.ui) if args.ui else ([], {})
        packages = host_components(args.host) + packages

    lines = ["Folvane Docs", "", "Copyright: the Folvane Docs developers"]
    lines.append("License: " + (args.license or "all rights reserved by the Folvane Docs developers"))
    if args.source:
        lines.append("Source: " + args.source)
    lines += ["", "The executables carry the following components, compiled into the host or bundled in",
              "its embedded interface.", ""]
    used = []
    for p in packages:
        lines.append(f" {p['name']} {p['version']} ({p.get('eco', '')}): {p['license']}")
        if p.get("repo"):
            lines.append(f"   {p['repo']}")
        if p.get("textId") and p["textId"] not in used:
            used.append(p["textId"])
    for text_id in used:
        text = texts.get(text_id)
        if not text:
            continue
        names = ", ".join(p["name"] for p in packages if p.get("textId") == text_id)
        lines += ["", "-" * 72, f"Licence text for {names}:", ""]
        text = shorten_common(text)
        # Debian's format keeps blank lines out of an indented block.
        lines += [(" " + line) if line.strip() else " ." for line in text.strip("\n").splitlines()]
    out = "\n".join(lines) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(out)
    print(f"copyright: {len(packages)} components, {len(used)} licence texts", file=sys.stderr)


if __name__ == "__main__":
    main()
