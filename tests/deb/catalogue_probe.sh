#!/usr/bin/env bash
# Starts the installed program's window in German, from a folder that holds
# no catalogue, and prints the path of every Varimesh.mo it opened: the window
# must find the installed one on its own. Runs under tests/gui/run_under_xvfb.sh
# inside the virtual LAN (the window searches at start-up); deb_test.py reads
# the paths.
set -euo pipefail
printf 'Language=1\n' > "$HOME/.Varimesh"
trace=$(mktemp)
cd /
strace -f -qq -e trace=openat -o "$trace" /usr/bin/varimesh >/dev/null 2>&1 &
tracer=$!
# The catalogue is read before the window is built; 30 s bound a slow start.
for _ in $(seq 300); do
    grep -q 'Varimesh\.mo", O_RDONLY) = [0-9]' "$trace" && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.1
done
# The program first (strace would let it go on running), then strace.
pkill -TERM -P "$tracer" 2>/dev/null || true
wait "$tracer" 2>/dev/null || true
grep -o '"[^"]*Varimesh\.mo", O_RDONLY) = [0-9]*' "$trace" | sed 's/^"\([^"]*\)".*/\1/' || true
rm -f "$trace"
