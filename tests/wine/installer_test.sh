#!/usr/bin/env bash
# Installs varimesh-setup.exe silently into a fresh Wine prefix, checks what it
# put where (program, catalogues, start-menu entry, uninstaller, the entry in
# "Apps"), uninstalls it and checks that all of it is gone again.
#   installer_test.sh BUILD_DIR      (inside the virtual LAN, like every Wine run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "$1")
template=${WINE_TEMPLATE:-$build/wine-template}
source "$here/wine_env.sh"
work=$(mktemp -d /tmp/varimesh-wine-XXXXXX)
export WINEPREFIX="$work/prefix" HOME="$work/home"
mkdir -p "$HOME"
cleanup() { timeout 20 "$WINESERVER" -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -al "$template" "$WINEPREFIX"
for f in "$template"/*.reg; do cp --remove-destination "$f" "$WINEPREFIX/"; done

failures=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
dir="$WINEPREFIX/drive_c/Program Files/Varimesh"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Varimesh"
uninstall_key='Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Varimesh'

timeout 120 "$WINE" "$build/varimesh-setup.exe" /S || true
timeout 60 "$WINESERVER" -w || true
check "program installed" test -f "$dir/varimesh.exe"
check "German catalogue installed" test -f "$dir/de/Varimesh.mo"
check "French catalogue installed" test -f "$dir/fr/Varimesh.mo"
check "uninstaller installed" test -f "$dir/uninstall.exe"
check "start-menu entry" test -f "$menu/Varimesh.lnk"
check "listed under Apps" grep -q "$uninstall_key" "$WINEPREFIX/system.reg"
check "installed program is the built one" cmp -s "$build/installer/varimesh.exe" "$dir/varimesh.exe"

timeout 120 "$WINE" "C:\\Program Files\\Varimesh\\uninstall.exe" /S || true
timeout 60 "$WINESERVER" -w || true
check "program removed" test ! -e "$dir/varimesh.exe"
check "catalogues removed" test ! -e "$dir/de"
check "folder removed" test ! -e "$dir"
check "start-menu entry removed" test ! -e "$menu"
check "no longer listed under Apps" bash -c '! grep -q "$1" "$2"' _ "$uninstall_key" "$WINEPREFIX/system.reg"
((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "installer: all checks passed"
