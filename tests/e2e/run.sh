#!/usr/bin/env bash
# Runs the end-to-end tests twice: in the real desktop app (WebKit, what users run) and in
# Chromium against folvane-docs-server. Starts a virtual display when there is none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
export FV_BUILD_DIR=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$here/run.sh" "$@"
fi
status=0
for engine in webkit chromium; do
    echo "--- end-to-end in $engine"
    FV_E2E_ENGINE=$engine npx vitest run || status=1
done
exit $status
