#!/usr/bin/env bash
# Runs a GUI test binary on a private Xvfb display with a fresh HOME (its own settings file).
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" NO_AT_BRIDGE=1 GTK_A11Y=none
# -noreset: the start-up tests open and close the display once per start; a
# server that resets when its last client leaves refuses the next one meanwhile.
exec xvfb-run -a -s "-nolisten tcp -noreset -screen 0 1280x1024x24" "$@"
