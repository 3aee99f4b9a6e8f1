#!/usr/bin/env bash
# Runs every benchmark against the given build folder: bench/run_*.sh and the manifest benchmark.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
echo "=== manifest"
"$build/manifest_bench" || status=1
for script in bench/run_*.sh; do
    [ -x "$script" ] || continue
    echo "=== $(basename "$script" .sh | sed 's/^run_//')"
    "$script" "$build" || status=1
done
exit $status
