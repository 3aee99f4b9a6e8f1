#!/usr/bin/env bash
# Cloud benchmark: sign-in round trip, and backup and restore of a generated 10,000-page workspace
# against the archive export and import alone, all on loopback (tests/cloud/lab.mjs) inside a
# private keyring, with a script as the session's default browser. Medians over RUNS runs.
#
#   bench/run_cloud.sh BUILD_DIR [RUNS]     (BUILD_DIR built with FV_BUILD_BENCH=ON)
set -euo pipefail
build=$(cd "${1:?usage: run_cloud.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out="$here/out/cloud"
mkdir -p "$out"
if [[ ! -f "$out/pages.done" ]]; then
    rm -rf "$out/pages"
    python3 "$here/gen_workspace.py" pages "$out/pages" 10000
    touch "$out/pages.done"
fi

if [[ -z "${FV_TEST_SECRET_SERVICE:-}" ]]; then
    exec "$root/tests/cloud/with-keyring.sh" "$0" "$@"
fi

scratch=$(mktemp -d)
coproc LAB { exec node "$root/tests/cloud/lab.mjs" 2>/dev/null; }
lab_pid=$LAB_PID
trap 'exec {LAB[1]}>&-; wait "$lab_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
read -r settings <&"${LAB[0]}"
printf '%s\n' "$settings" > "$scratch/settings.json"

mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\nexec curl -s -L -b "" -o /dev/null "$1"\n' > "$scratch/browser.sh"
chmod 700 "$scratch/browser.sh"
printf '[Desktop Entry]\nType=Application\nName=Bench browser\nExec=%s %%u\n' "$scratch/browser.sh" \
    > "$XDG_DATA_HOME/applications/fv-bench-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=fv-bench-browser.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"

mkdir -p "$scratch/work"
TMPDIR="$scratch/work" "$build/cloud_bench" "$scratch/settings.json" "$out/pages" "$scratch/work" "$runs" 2>/dev/null
