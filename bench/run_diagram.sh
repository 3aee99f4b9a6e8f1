#!/usr/bin/env bash
# First diagram drawn after start (renderer load included), in the real app (WebKit) and in Chromium.
set -uo pipefail
self=$(readlink -f "$0")
cd "$(dirname "$self")/../tests/e2e"
export FV_BUILD_DIR=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$self" "$@"
fi
status=0
for engine in webkit chromium; do
    FV_E2E_ENGINE=$engine npx vite-node ../../bench/diagram_render.ts || status=1
done
exit $status
