#!/usr/bin/env bash
# The interface's micro-benchmarks (ui/bench/*.bench.ts): page-derived data and the import of
# long PDF and .docx files, each against the bare work of the library it is built on.
# Usage: bench/run_ui.sh [BUILD_DIR]   (the build folder is not needed; accepted like the others)
set -euo pipefail
cd "$(dirname "$0")/../ui"
npx vitest bench --run
