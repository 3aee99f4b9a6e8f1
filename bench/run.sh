#!/usr/bin/env bash
# Runs every benchmark against the given build folder: bench/run_*.sh and the manifest benchmark,
# then gathers the figures set against a floor (their "ROW | ..." lines) into one closing table.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
log=$(mktemp "${TMPDIR:-/tmp}/fv-bench-XXXXXX.log")
trap 'rm -f "$log"' EXIT

every_benchmark() {
    local status=0
    echo "=== manifest"
    "$build/manifest_bench" || status=1
    "$build/manifest_bench" 50000 15 || status=1
    for script in bench/run_*.sh; do
        [ -x "$script" ] || continue
        echo "=== $(basename "$script" .sh | sed 's/^run_//')"
        "$script" "$build" || status=1
    done
    return $status
}

every_benchmark 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

echo
echo "=== against their floors"
echo "ratio: product over floor; for search, how many times faster than the floor. The goals are for the"
echo "desktop app as users run it; runs in Chromium or with forced GPU compositing are there for comparison."
rows=$(grep -a '^ROW |' "$log" | sed 's/^ROW | //')
if [ -z "$rows" ]; then
    echo "no figure against a floor was printed"
    exit 1
fi
{
    echo "what the user does | product | floor | ratio | goal | verdict | machine"
    echo "$rows"
} | awk -F ' [|] ' '
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } if (NF > cols) cols = NF }
    END { for (r = 1; r <= NR; r++) { line = ""; for (i = 1; i <= cols; i++) line = line sprintf("%-*s  ", width[i], cell[r, i]); sub(/ +$/, "", line); print line } }'
exit $status
