#!/usr/bin/env bash
# Editor typing latency, page-open time (also of a page full of visuals) and the first diagram
# drawn after start, in the real app (WebKit) and in Chromium.
set -uo pipefail
self=$(readlink -f "$0")
cd "$(dirname "$self")/../tests/e2e"
export FV_BUILD_DIR=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$self" "$@"
fi
status=0
for engine in webkit chromium; do
    FV_E2E_ENGINE=$engine npx vite-node ../../bench/editor_typing.ts || status=1
    FV_E2E_ENGINE=$engine npx vite-node ../../bench/diagram_render.ts || status=1
    FV_E2E_ENGINE=$engine npx vite-node ../../bench/visuals_page_open.ts || status=1
done
# The app again with the engine's own GPU compositing forced, to show what painting without
# layers gains on a machine that has no GPU.
FV_E2E_ENGINE=webkit FV_COMPOSITING=gpu npx vite-node ../../bench/editor_typing.ts || status=1
node ../../bench/check_main_chunk.mjs || status=1
exit $status
