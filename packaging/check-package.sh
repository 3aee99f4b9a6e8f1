#!/usr/bin/env bash
# The quick check of the Debian package that `make test` runs: builds the .deb from the build's
# install rules, then checks it the way Debian would (lintian, the desktop entry, the AppStream
# metainfo), its control fields, its file list against packaging/expected-files.txt, and that both
# installed commands answer --version and --help.
# Usage: packaging/check-package.sh [BUILD_DIR]
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}

(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls -t "$build"/folvane-docs_*.deb | head -n 1)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

field() { dpkg-deb -f "$deb" "$1"; }
control_fields() {
    local ok=0
    [ "$(field Package)" = folvane-docs ] || { echo "package name: $(field Package)"; ok=1; }
    [ "$(field Section)" = editors ] || { echo "section: $(field Section)"; ok=1; }
    [[ "$(field Maintainer)" == *"<"*"@"*">" ]] || { echo "maintainer: $(field Maintainer)"; ok=1; }
    [[ "$(field Depends)" == *libwebkit2gtk-4.1-0* && "$(field Depends)" == *libsqlite3-0* ]] ||
        { echo "depends, not computed from the linked libraries: $(field Depends)"; ok=1; }
    [[ "$(field Recommends)" == *fonts-noto-color-emoji* && "$(field Recommends)" == *hunspell-en-us* &&
        "$(field Recommends)" == *hunspell-de-de* ]] || { echo "recommends: $(field Recommends)"; ok=1; }
    [ -n "$(field Description | sed -n 2p)" ] || { echo "the description has no long text"; ok=1; }
    return $ok
}
file_list() {
    diff -u "$source_dir/packaging/expected-files.txt" \
        <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | grep -vx / | sort)
}
commands_answer() {
    local version
    version=$(field Version)
    [ "$("$tree/usr/bin/folvane-docs" --version)" = "folvane-docs $version" ] &&
        [ "$("$tree/usr/bin/folvane-docs-server" --version)" = "folvane-docs-server $version" ] &&
        "$tree/usr/bin/folvane-docs" --help | grep -q '^usage: folvane-docs' &&
        "$tree/usr/bin/folvane-docs-server" --help | grep -q '^usage: folvane-docs-server'
}
copyright_lists_components() {
    local copyright="$tree/usr/share/doc/folvane-docs/copyright"
    grep -q '^ react ' "$copyright" && grep -q '^ libsqlite3-0 ' "$copyright"
}

check "lintian" lintian --fail-on error,warning "$deb"
check "desktop entry" desktop-file-validate "$tree"/usr/share/applications/*.desktop
check "AppStream metainfo" appstreamcli validate --no-net --explain "$tree"/usr/share/metainfo/*.metainfo.xml
check "control fields" control_fields
check "file list" file_list
check "commands answer --version and --help" commands_answer
check "copyright lists the bundled components" copyright_lists_components
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, installed size $(field Installed-Size) KiB"
echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
