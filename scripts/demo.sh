#!/bin/bash
# Sets up, builds and starts Varimesh on a simulated LAN with three devices (as root; uses $DISPLAY).
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    echo "demo: DISPLAY is not set. Give the program a display, for example:" >&2
    echo "  Xvfb :99 -nolisten tcp -screen 0 1280x1024x24 &  export DISPLAY=:99" >&2
    echo "then run this script again (look at it with a VNC viewer or 'import -window root shot.png')." >&2
    exit 1
fi
case "$DISPLAY" in
    :*|unix:*) ;;
    *) echo "demo: DISPLAY=$DISPLAY goes over TCP, which the private network cannot reach; use a local display (:N)." >&2
       exit 1 ;;
esac
# The program runs as root: it needs the display's cookie. Under sudo, keep the
# user's with 'sudo --preserve-env=DISPLAY,XAUTHORITY' or allow root once with
# 'xhost +SI:localuser:root'.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${SUDO_USER:-}" ]; then
    cookie=$(getent passwd "$SUDO_USER" | cut -d: -f6)/.Xauthority
    [ -r "$cookie" ] && export XAUTHORITY="$cookie"
fi
[ -f scripts/setup.sh ] && bash scripts/setup.sh
cmake -S . -B build
cmake --build build -j2
[ -x build/varimesh ] || { echo "demo: build/varimesh was not built" >&2; exit 1; }
# From the build folder, where the program finds its catalogues.
cd build
exec ../tests/lan/lan run ../tests/lan/scenarios/demo.json -- ./varimesh
