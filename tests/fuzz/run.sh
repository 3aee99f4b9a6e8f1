#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*.cpp) in BUILD_DIR with ASan and UBSan and runs them for
# SECONDS in all, shared evenly between the targets, each starting from a copy of its committed seed
# corpus. Exits non-zero on any finding.
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

# libstdc++ 12's std::expected needs conditionally trivial special members, which clang has from
# version 16 on; Debian's clang 14 and 15 cannot compile it, so take the newest clang there is.
# Clang before 19 still reports __cpp_concepts as 201907 although it implements what <expected>
# needs, and libstdc++ hides the header behind that number: report the level clang really has.
cc=""
cxx=""
for version in 19 18 17 16; do
    if command -v "clang++-$version" > /dev/null && command -v "clang-$version" > /dev/null; then
        cc="clang-$version"
        cxx="clang++-$version"
        break
    fi
done
if [[ -z $cxx ]]; then
    echo "run.sh: needs clang 16 or newer with libFuzzer (Debian: clang-16 libclang-rt-16-dev)" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -DFV_FUZZ=ON -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-U__cpp_concepts -D__cpp_concepts=202002L" \
    -DFV_BUILD_APP=OFF -DFV_BUILD_SERVER=OFF -DFV_BUILD_TESTS=OFF -DFV_BUILD_BENCH=OFF > /dev/null

targets=()
for source in "$here"/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
done
make -C "$build" -j2 --no-print-directory "${targets[@]}" > "$build/fuzz-build.log" 2>&1 || {
    tail -n 40 "$build/fuzz-build.log" >&2
    exit 1
}

share=$((seconds / ${#targets[@]}))
((share > 0)) || share=1

for target in "${targets[@]}"; do
    work="$build/fuzz-corpus/$target"
    mkdir -p "$work"
    if [[ -d "$here/corpus/$target" ]]; then
        cp -n "$here/corpus/$target"/* "$work"/ 2> /dev/null || true
    fi
    echo "fuzzing $target for ${share}s"
    # The corpus grows in the build folder only; findings land there as crash-* files.
    (cd "$build" && "./$target" -max_total_time="$share" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" 2>&1 | tail -n 25)
done
