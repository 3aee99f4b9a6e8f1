#!/usr/bin/env bash
# Runs the workspace store benchmarks and prints their figures (ratios and absolute medians).
# Usage: bench/run_store.sh BUILD_DIR [WORK_DIR] [SCALE]
#   BUILD_DIR  a configured and built CMake folder (FV_BUILD_BENCH on); nothing is built here
#   WORK_DIR   where the generated workspaces go (default: a fresh temporary folder, removed after)
#   SCALE      shrinks the 10,000- and 50,000-page workspaces, e.g. 0.1 for a quick look
set -euo pipefail

build_dir=${1:?usage: run_store.sh BUILD_DIR [WORK_DIR] [SCALE]}
bench="$build_dir/store_bench"
if [[ ! -x "$bench" ]]; then
  echo "no $bench: configure with -DFV_BUILD_BENCH=ON and build first" >&2
  exit 1
fi
command -v rg >/dev/null || { echo "ripgrep (rg) is needed as the reference for search" >&2; exit 1; }

if [[ -n "${2:-}" ]]; then
  work_dir=$2
  mkdir -p "$work_dir"
else
  work_dir=$(mktemp -d "${TMPDIR:-/tmp}/fv-store-bench-XXXXXX")
  trap 'rm -rf "$work_dir"' EXIT
fi

log="$work_dir/store_bench.log"
"$bench" "$work_dir" "${3:-1}" | tee "$log"
echo
echo "summary:"
grep RESULT "$log" | sed 's/^ *RESULT /  /'
