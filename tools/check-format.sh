#!/usr/bin/env bash
# Fails when a C++ source differs from .clang-format, naming the first differences. Generated files
# stay as their generator writes them, and the include-guard samples keep their deliberate shapes.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-16}
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -e '\.generated\.h$' -e '^tests/host/layers/')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ sources found" >&2
    exit 1
fi
"$format" --dry-run --Werror "${files[@]}"
