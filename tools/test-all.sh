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

# A suite that cannot run at all says so as its one skipped test, and fails.
not_run() {
    echo "skipped: $1: $2"
    echo "$1: 1 of 1 tests skipped"
    echo "$1: every test skipped, which is no pass"
    return 1
}

# Runs ctest in a build folder and ends with its skipped tests and their reasons (tools/skips): a
# skipped test is no pass, and a suite whose every test skipped fails. The output of passed tests is
# kept whole, so that a group of GoogleTest cases can be told apart case by case.
ctest_suite() {
    local label=$1 dir=$2
    shift 2
    local junit="Testing/${label// /-}.junit.xml"
    rm -f "$dir/$junit"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --test-output-size-passed 100000000 \
        --output-junit "$junit" "$@"
    local status=$?
    node tools/skips/ctest.mjs "$label" "$dir/$junit" || status=1
    return $status
}

host_tests() { ctest_suite "host tests" "$build" -j "$jobs" -E '^cloud_'; }

# Sign-in, vault and backups, in a private keyring against the loopback servers of tests/cloud.
cloud_tests() { ctest_suite "cloud tests" "$build" -R '^cloud_'; }

sanitized_host_tests() {
    cmake -S . -B build-asan -DFV_SANITIZE=ON -DFV_BUILD_APP=OFF -DFV_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
        cmake --build build-asan -j "$jobs" -- --no-print-directory >/dev/null &&
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest_suite "host tests under ASan and UBSan" build-asan -j "$jobs" -E '^cloud_(vault|signin$|backup|server)'
}

# Nothing in these two suites skips: each target or check runs or fails. They still end with the count.
fuzz() {
    [ -x tests/fuzz/run.sh ] || { not_run fuzzing "tests/fuzz/run.sh is missing"; return; }
    local log status
    log=$(mktemp)
    tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-30}" | tee "$log"
    status=${PIPESTATUS[0]}
    echo "fuzzing: 0 of $(grep -c '^fuzzing .* for [0-9]*s$' "$log") tests skipped"
    rm -f "$log"
    return "$status"
}

ui_tests() {
    [ -f ui/package.json ] || { not_run "interface unit tests" "ui/package.json is missing"; return; }
    # The host contract cases also run against the folvane-docs-server of this build.
    (cd ui && npm run --silent lint && npm run --silent format:check && FV_BUILD_DIR="$build" npm test --silent)
}

e2e() { tests/e2e/run.sh "$build"; }

# The Debian package built from this build: lintian, desktop entry, metainfo, file list.
package_checks() {
    local log status
    log=$(mktemp)
    packaging/check-package.sh "$build" | tee "$log"
    status=${PIPESTATUS[0]}
    awk '/^package checks: [0-9]+ passed, [0-9]+ failed$/ { print "package checks: 0 of " $3 + $5 " tests skipped" }' "$log"
    rm -f "$log"
    return "$status"
}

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
