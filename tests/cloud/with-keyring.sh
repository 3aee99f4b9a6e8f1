#!/usr/bin/env bash
# Runs a command inside a private session bus with its own unlocked keyring, so tests never see
# (or change) the user's secrets and no unlock prompt can ever wait for a person.
#   with-keyring.sh COMMAND...          a running, unlocked Secret Service
#   with-keyring.sh --none COMMAND...   no Secret Service at all: a session bus address that is dead
set -euo pipefail
mode=running
if [ "${1:-}" = "--none" ]; then
    mode=none
    shift
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m700 "$scratch/run"
# Set before the bus starts, or the daemon it launches would use the real home folder.
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
export FV_TEST_SECRET_SERVICE=$mode
if [ "$mode" = none ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
    "$@"
    exit $?
fi
command -v gnome-keyring-daemon >/dev/null || { echo "with-keyring: gnome-keyring-daemon is not installed" >&2; exit 1; }
# The keyring daemon is started here rather than by the bus, unlocked with a throw-away password.
dbus-run-session -- bash -c 'printf %s fv-test-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null \
    || exit 1; exec "$@"' with-keyring "$@"
