#!/usr/bin/env bash
# Takes the metainfo's screenshots from the real app of a build (default build/) under a virtual
# display, and writes them to packaging/screenshots/ as small palette PNGs.
# Usage: packaging/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$root/packaging/screenshots"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$build"
fi
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT
cd "$root/tests/e2e"
FV_BUILD_DIR="$build" FV_E2E_ENGINE=webkit FV_SCREENSHOT_DIR="$raw" \
    npx vitest run --root "$root/packaging/screenshots" --config "$root/packaging/screenshots/vitest.config.ts" --retry=0
for name in page dark; do
    convert "$raw/$name.png" -strip -colors 128 "PNG8:$out/$name.png"
    echo "$out/$name.png: $(identify -format '%wx%h' "$out/$name.png"), $(stat -c %s "$out/$name.png") bytes"
done
