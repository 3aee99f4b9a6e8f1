#!/usr/bin/env bash
# Start-up and memory of the app with a 10,000- and a 50,000-page workspace and a 2,000-block page reopened,
# against a bare WebKitGTK window (bench/bare_window), both seen from outside by bench/first_paint.
# Usage: bench/run_startup.sh BUILD_DIR   (FV_BENCH_RUNS=N for more or fewer runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FV_BUILD_DIR=$(cd "${1:-build}" && pwd)
export FV_E2E_ENGINE=webkit
for tool in folvane-docs bare_window first_paint; do
    [ -x "$FV_BUILD_DIR/$tool" ] || { echo "run_startup: $FV_BUILD_DIR/$tool is not built" >&2; exit 1; }
done
cd "$here/../tests/e2e"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" npx vitest run --config "$here/startup/vitest.config.ts"
fi
npx vitest run --config "$here/startup/vitest.config.ts"
