#!/usr/bin/env bash
# Runs the page history benchmarks and prints their figures: the store on its own (listing,
# reading, adding, pruning, the size after a scripted day) and, when the development server is
# built, what the history adds to saving and restoring pages through it.
# Usage: bench/run_history.sh BUILD_DIR [WORK_DIR] [SCALE]
#   BUILD_DIR  a configured and built CMake folder (FV_BUILD_BENCH on); nothing is built here
#   WORK_DIR   where the generated histories go (default: a fresh temporary folder, removed after)
#   SCALE      shrinks the 50,000-page workspace of the save benchmark, e.g. 0.1 for a quick look
set -euo pipefail

build_dir=${1:?usage: run_history.sh BUILD_DIR [WORK_DIR] [SCALE]}
bench="$build_dir/history_bench"
if [[ ! -x "$bench" ]]; then
  echo "no $bench: configure with -DFV_BUILD_BENCH=ON and build first" >&2
  exit 1
fi

if [[ -n "${2:-}" ]]; then
  work_dir=$2
  mkdir -p "$work_dir"
else
  work_dir=$(mktemp -d "${TMPDIR:-/tmp}/fv-history-bench-XXXXXX")
  trap 'rm -rf "$work_dir"' EXIT
fi

"$bench" "$work_dir"
if [[ -x "$build_dir/history_save_bench" && -x "$build_dir/folvane-docs-server" ]]; then
  "$build_dir/history_save_bench" "$build_dir/folvane-docs-server" "$work_dir" "${3:-1}"
else
  echo "no history_save_bench or folvane-docs-server in $build_dir: the save and restore figures are left out"
fi
