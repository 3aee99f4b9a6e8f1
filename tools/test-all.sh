#!/usr/bin/env bash
# Runs every test suite, even after one fails, and ends with one summary line.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${JOBS:-2}
passed=0
failed=0
failures=()

suite() {
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        failures+=("$name")
    fi
}

host_tests() { ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^cloud_'; }

# Sign-in, vault and backups, in a private keyring against the loopback servers of tests/cloud.
cloud_tests() { ctest --test-dir "$build" --output-on-failure -R '^cloud_'; }

sanitized_host_tests() {
    cmake -S . -B build-asan -DFV_SANITIZE=ON -DFV_BUILD_APP=OFF -DFV_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
        cmake --build build-asan -j "$jobs" -- --no-print-directory >/dev/null &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^cloud_(vault|signin$|backup|server)'
}

fuzz() { if [ -x tests/fuzz/run.sh ]; then tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-30}"; fi; }

ui_tests() {
    [ -f ui/package.json ] || return 0
    # The host contract cases also run against the folvane-docs-server of this build.
    (cd ui && npm run --silent lint && FV_BUILD_DIR="$build" npm test --silent)
}

e2e() { tests/e2e/run.sh "$build"; }

# The Debian package built from this build: lintian, desktop entry, metainfo, file list.
package_checks() { packaging/check-package.sh "$build"; }

suite "host tests" host_tests
suite "cloud tests" cloud_tests
suite "interface unit tests" ui_tests
suite "end-to-end tests" e2e
suite "package checks" package_checks
suite "host tests under ASan and UBSan" sanitized_host_tests
suite "fuzzing" fuzz

for name in "${failures[@]}"; do echo "FAILED: $name"; done
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
