#!/usr/bin/env bash
# Builds the Wine prefix template that run_under_wine.sh copies for every run:
#   make_prefix.sh DIR
# Run it inside the virtual LAN (Wine starts its services there). Takes about
# half a minute; a finished template is kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(readlink -f "$1")
[[ -f $dir/.complete ]] && exit 0
source "$here/wine_env.sh"
rm -rf "$dir" "$dir.tmp"
export WINEPREFIX="$dir.tmp" HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
"$WINE" wineboot --init >/dev/null 2>&1 || true
timeout 120 "$WINESERVER" -w || true
[[ -f $dir.tmp/system.reg ]] || { echo "make_prefix: wineboot made no prefix in $dir.tmp" >&2; exit 1; }
mv "$dir.tmp" "$dir"
touch "$dir/.complete"
