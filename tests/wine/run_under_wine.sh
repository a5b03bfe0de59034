#!/usr/bin/env bash
# Runs a Windows test binary (or varimesh.exe) under Wine with a fresh Wine
# prefix of its own, so every run starts without settings (%APPDATA% lives in
# the prefix) and parallel runs do not share a wineserver.
#
#   run_under_wine.sh [--xvfb] [--screen WxH] [--dpi N] [--settings INI]
#                     [--shot PNG --after SECONDS] [--logs DIR] [--keep DIR]
#                     PROGRAM.exe [ARGS...]
#
# --xvfb runs it on a private Xvfb display (the GUI tests), of 1280x1024 or
# the --screen given. --dpi sets the display's scale as Windows' setting does
# (LogPixels: 96 is 100 %, 144 is 150 %). --settings puts
# INI in place as %APPDATA%\Varimesh.ini before the start. --shot lets the
# program run SECONDS, saves the whole screen as PNG and ends it (the exit
# status is then the screenshot's). --logs copies the simulators' traffic
# logs of the LAN to DIR afterwards; --keep copies the prefix's drive C. The prefix is
# copied from a template that tests/wine/make_prefix.sh builds once per build
# directory (WINE_TEMPLATE, default <build>/wine-template). Start it inside the
# virtual LAN like every other test: Wine's sockets are the namespace's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
xvfb=0
keep=""
settings=""
shot=""
after=20
logs=""
screen=1280x1024
dpi=""
while (($#)); do
    case "$1" in
        --xvfb) xvfb=1; shift ;;
        --screen) screen=$2; shift 2 ;;
        --dpi) dpi=$2; shift 2 ;;
        --keep) keep=$(readlink -f "$2"); shift 2 ;;
        --settings) settings=$(readlink -f "$2"); shift 2 ;;
        --shot) shot=$(readlink -f "$2"); xvfb=1; shift 2 ;;
        --after) after=$2; shift 2 ;;
        --logs) logs=$(readlink -f "$2"); shift 2 ;;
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
    if [[ -n $logs && -n ${VARIMESH_LAN:-} ]]; then mkdir -p "$logs" && cp -a "$VARIMESH_LAN/logs/." "$logs/" 2>/dev/null || true; fi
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
if ((!xvfb)); then
    # No display: Wine's null graphics driver still gives hidden windows,
    # which wxWidgets' socket classes on Windows need for their notifications.
    printf '\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="null"\n' >> "$WINEPREFIX/user.reg"
fi
if [[ -n $dpi ]]; then
    [[ $dpi =~ ^[0-9]+$ ]] || { echo "run_under_wine: --dpi N" >&2; exit 2; }
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >/dev/null 2>&1 || { echo "run_under_wine: LogPixels not set" >&2; exit 2; }
    timeout 60 "$WINESERVER" -w || true
fi
if [[ -n $settings ]]; then
    appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1)
    [[ -n $appdata ]] || { echo "run_under_wine: no AppData\\Roaming in the prefix" >&2; exit 2; }
    cp "$settings" "$appdata/Varimesh.ini"
fi
cd "$(dirname "$program")"
status=0
if [[ -n $shot ]]; then
    # Without a window manager the window has no title bar; the screenshot
    # shows the client area, menus and pages as Wine draws them.
    export WINE program after shot
    xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" bash -c '
        "$WINE" "$program" & pid=$!
        sleep "$after"
        import -window root "$shot"; rc=$?
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        exit $rc' || status=$?
elif ((xvfb)); then
    xvfb-run -a -s "-nolisten tcp -screen 0 ${screen}x24" "$WINE" "$program" "$@" || status=$?
else
    "$WINE" "$program" "$@" || status=$?
fi
exit "$status"
