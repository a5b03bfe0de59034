#!/usr/bin/env bash
# Runs a test binary in a D-Bus session of its own whose secret service is a
# GNOME Keyring of its own, unlocked, in a HOME of its own; exit 77 (skipped)
# where gnome-keyring is not installed. Nothing of the caller's session or
# keyring is reached, and no prompt can show (no display).
#   run_with_secret_service.sh PROGRAM [ARGS...]
set -euo pipefail
if ! command -v gnome-keyring-daemon >/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "gnome-keyring-daemon or dbus-run-session missing: skipped" >&2
  exit 77
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/varimesh-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/share"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The keyring daemon ends with the session's bus.
dbus-run-session -- bash -c '
  printf %s varimesh-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  VARIMESH_SECRET_SERVICE_TEST=1 exec "$@"' run "$@"
