#!/usr/bin/env bash
# Runs the page history benchmark and prints its figures.
# Usage: bench/run_history.sh BUILD_DIR [WORK_DIR]
#   BUILD_DIR  a configured and built CMake folder (FV_BUILD_BENCH on); nothing is built here
#   WORK_DIR   where the generated history goes (default: a fresh temporary folder, removed after)
set -euo pipefail

build_dir=${1:?usage: run_history.sh BUILD_DIR [WORK_DIR]}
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
