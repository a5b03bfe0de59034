#!/usr/bin/env bash
# Runs a GUI test binary on a private Xvfb display with a fresh HOME (its own
# settings file) that also holds its TMPDIR (the folders a test makes for
# itself). The HOME, the display and the test are gone when this script
# ends, whether the test passed, failed or this script was stopped (the LAN
# tool sends SIGTERM on teardown). The shell stays as the parent for that
# reason: an exec would drop the clean-up. A run killed outright (ctest's
# time-out kills the whole tree) cannot clean up; the next run removes what
# it left.
#
#   run_under_xvfb.sh [--screen WxH] PROGRAM [ARGS...]
#
# --screen gives the display another size than 1280x1024 (the layout tests
# lay the window out on the screens technicians have).
set -euo pipefail
readonly homes=/tmp/varimesh-gui-home-
screen=1280x1024
if [[ ${1:-} == --screen ]]; then
  [[ ${2:-} =~ ^[0-9]+x[0-9]+$ ]] || { echo "run_under_xvfb: --screen WxH" >&2; exit 2; }
  screen=$2
  shift 2
fi

# Is the Xvfb of this display number running? Its lock file names it.
server_runs() {
  local server
  [[ -r /tmp/.X$1-lock ]] || return 1
  server=$(tr -dc 0-9 <"/tmp/.X$1-lock" || true)
  [[ -n $server ]] && kill -0 "$server" 2>/dev/null
}

# The HOMEs of runs that were killed, with their display's lock and socket
# when no server holds them any more. A HOME names its runner in "owner"; one
# without (made by an older runner, or by one killed before it wrote it) is
# left alone while its display's server runs or it is younger than a minute.
remove_stale_homes() {
  local dir owner display
  for dir in "$homes"*; do
    [[ -d $dir ]] || continue
    owner=$(cat "$dir/owner" 2>/dev/null || true)
    display=$(cat "$dir/display" 2>/dev/null || true)
    [[ $display =~ ^[0-9]+$ ]] || display=""
    if [[ -n $owner ]]; then
      grep -qs run_under_xvfb "/proc/$owner/cmdline" && continue
    else
      [[ -n $display ]] && server_runs "$display" && continue
      [[ -n $(find "$dir" -maxdepth 0 -mmin +1) ]] || continue
    fi
    if [[ -n $display ]] && ! server_runs "$display"; then
      rm -f "/tmp/.X$display-lock" "/tmp/.X11-unix/X$display"
    fi
    rm -rf "$dir"
  done
}

home=""
xvfb=""
test=""

cleanup() {
  set +e
  trap '' TERM INT HUP
  if [[ -n $test ]]; then kill -TERM "$test" 2>/dev/null; wait "$test" 2>/dev/null; fi
  # On SIGTERM the server removes its lock file and socket itself.
  if [[ -n $xvfb ]]; then kill -TERM "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
  if [[ -n $home ]]; then rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

remove_stale_homes
home=$(mktemp -d "${homes}XXXXXX")
echo $$ >"$home/owner"
mkdir "$home/tmp"

# A display number of our own, tried until one is free: two servers starting
# at once may pick the same number (one of them then fails) and, with
# -displayfd choosing the number, both would compile their keyboard map into
# the same file. The server reports on fd 3 once it accepts clients.
# -noreset: without it the server resets whenever its last client leaves, and
# a program started in that moment (the start-up tests start one after
# another) finds no display.
start_xvfb() {
  local display=$1
  : >"$home/display"
  Xvfb ":$display" -displayfd 3 -nolisten tcp -noreset -screen 0 "${screen}x24" \
    3>"$home/display" 2>"$home/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s $home/display ]] && return 0
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  return 1
}
display=$((200 + RANDOM % 700))
for _ in $(seq 20); do
  display=$((display + 1))
  [[ -e /tmp/.X$display-lock ]] && continue
  start_xvfb "$display" && break
done
if [[ -z $xvfb ]]; then
  echo "no Xvfb display could be started:" >&2
  cat "$home/xvfb.log" >&2 2>/dev/null || true
  exit 2
fi

unset XAUTHORITY
export DISPLAY=":$display"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home/tmp" NO_AT_BRIDGE=1 GTK_A11Y=none
# No session bus, so no secret store: a test's passwords stay in its own
# settings file and never reach the keyring of the person running the tests
# (a runtime folder of its own holds no bus socket).
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$home/run"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
"$@" &
test=$!
status=0
wait "$test" || status=$?
test=""
exit "$status"
