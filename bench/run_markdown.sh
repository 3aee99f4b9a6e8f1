#!/usr/bin/env bash
# Markdown benchmark: fidelity (CommonMark and GFM examples, a corpus of package READMEs) and
# speed (import of 1 MB, export of a 1,000-page subtree of a 10,000-page workspace, copying a
# 2,000-block page), run in the interface's test runner. The export's host write goes through
# BUILD_DIR's folvane-docs-server when it is there.
# Usage: bench/run_markdown.sh [BUILD_DIR]   (FV_BENCH_RUNS=N for more or fewer speed runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FV_BUILD_DIR=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fv-md-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$here/gen_workspace.py" pages "$scratch/workspace" 10000
export FV_MD_WORKSPACE=$scratch/workspace
cd "$here/../ui"
npx vitest run --config bench/fidelity/vitest.config.ts bench/fidelity/markdown.fidelity.ts bench/markdownSpeed.measure.ts
