#!/usr/bin/env bash
# Runs the end-to-end tests twice: in the real desktop app (WebKit, what users run) and in
# Chromium against folvane-docs-server. Starts a virtual display when there is none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
export FV_BUILD_DIR=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$here/run.sh" "$@"
fi
status=0
for engine in webkit chromium; do
    echo "--- end-to-end in $engine"
    wrap=()
    # Chromium meets the cloud lab through the host server, whose sign-in keeps its secrets in a
    # private keyring; Chromium runs headless, so the display that keyring session drops is not missed.
    if [ "$engine" = chromium ] && [ -z "${FV_TEST_SECRET_SERVICE:-}" ] && command -v gnome-keyring-daemon >/dev/null; then
        wrap=("$here/../cloud/with-keyring.sh")
    fi
    FV_E2E_ENGINE=$engine "${wrap[@]}" npx vitest run || status=1
done
exit $status
