#!/usr/bin/env bash
# The interface benchmark: a 10,000-page workspace opened in the real app until its tree is drawn,
# and switching between two pages, each against the bare host command measured in the same run.
# Usage: bench/run_shell.sh BUILD_DIR [webkit|chromium]   (FV_BENCH_RUNS=N for more or fewer runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FV_BUILD_DIR=$(cd "${1:-build}" && pwd)
export FV_E2E_ENGINE=${2:-webkit}
cd "$here/../tests/e2e"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" npx vitest run --config "$here/shell/vitest.config.ts"
fi
npx vitest run --config "$here/shell/vitest.config.ts"
