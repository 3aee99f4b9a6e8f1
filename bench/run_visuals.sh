#!/usr/bin/env bash
# Opening a page of 60 visuals among 300 paragraphs against the same page without them,
# in the real app (WebKit) and in Chromium.
set -uo pipefail
self=$(readlink -f "$0")
cd "$(dirname "$self")/../tests/e2e"
export FV_BUILD_DIR=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$self" "$@"
fi
status=0
for engine in webkit chromium; do
    FV_E2E_ENGINE=$engine npx vite-node ../../bench/visuals_page_open.ts || status=1
done
exit $status
