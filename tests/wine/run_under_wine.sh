#!/usr/bin/env bash
# Runs a Windows test binary (or varimesh.exe) under Wine with a fresh Wine
# prefix of its own, so every run starts without settings (%APPDATA% lives in
# the prefix) and parallel runs do not share a wineserver.
#
#   run_under_wine.sh [--xvfb] [--keep DIR] PROGRAM.exe [ARGS...]
#
# --xvfb runs it on a private Xvfb display (the GUI tests); --keep copies the
# prefix's drive C to DIR afterwards (to look at settings files). The prefix is
# copied from a template that tests/wine/make_prefix.sh builds once per build
# directory (WINE_TEMPLATE, default <build>/wine-template). Start it inside the
# virtual LAN like every other test: Wine's sockets are the namespace's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
xvfb=0
keep=""
while (($#)); do
    case "$1" in
        --xvfb) xvfb=1; shift ;;
        --keep) keep=$2; shift 2 ;;
        *) break ;;
    esac
done
(($#)) || { echo "usage: $0 [--xvfb] [--keep DIR] PROGRAM.exe [ARGS...]" >&2; exit 2; }
program=$(readlink -f "$1"); shift
template=${WINE_TEMPLATE:-$(dirname "$program")/wine-template}
[[ -d $template ]] || template=$(readlink -f "$(dirname "$program")/..")/wine-template
[[ -d $template ]] || { echo "run_under_wine: no Wine prefix template ($template); run tests/wine/make_prefix.sh" >&2; exit 2; }

source "$here/wine_env.sh"
work=$(mktemp -d /tmp/varimesh-wine-XXXXXX)
cleanup() {
    # The wineserver of this prefix ends with its last process; wait for it
    # so nothing of the run outlives it.
    WINEPREFIX="$work/prefix" timeout 20 "$WINESERVER" -k 2>/dev/null || true
    if [[ -n $keep ]]; then mkdir -p "$keep" && cp -a "$work/prefix/drive_c/." "$keep/" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
# Hard links keep the copy of the ~700 MB prefix cheap; the registry files,
# which Wine rewrites, are real copies so the template never changes.
cp -al "$template" "$work/prefix"
for f in "$template"/*.reg; do cp --remove-destination "$f" "$work/prefix/"; done
export WINEPREFIX="$work/prefix"
home="$work/home"; mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
cd "$(dirname "$program")"
status=0
if ((xvfb)); then
    xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" "$WINE" "$program" "$@" || status=$?
else
    "$WINE" "$program" "$@" || status=$?
fi
exit "$status"
