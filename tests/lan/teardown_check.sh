#!/bin/bash
# Runs the LAN selftest, then an interrupted run, and checks that neither left
# a namespace, a process or a state directory of its own prefix behind.
set -u
cd "$(dirname "$0")/../.."
LAN=tests/lan/lan
fail=0

leftovers() {  # $1 = prefix
    local ns procs dirs
    ns=$(ip netns list | grep -c "^$1-")
    procs=$(pgrep -f "varimesh-lan-$1" | wc -l)
    dirs=$(ls -d /tmp/varimesh-lan-"$1"-* 2>/dev/null | wc -l)
    if [ "$ns$procs$dirs" != "000" ]; then
        echo "FAIL: prefix $1 left $ns namespaces, $procs processes, $dirs state dirs"
        ip netns list | grep "^$1-"
        return 1
    fi
    echo "ok: nothing left of $1"
}

# Starts `lan run SCENARIO --prefix PREFIX -- sleep 120` in the background
# ($pid) and waits until that command runs in the workstation's namespace: the
# LAN is built then and its teardown armed. (The namespace may hold the
# workstation's FTP server before the command.)
start_idle_run() {  # $1 = scenario, $2 = prefix
    "$LAN" run "$1" --prefix "$2" -- sleep 120 &
    pid=$!
    for _ in $(seq 150); do
        ip netns pids "$2-ws" 2>/dev/null | xargs -r ps -o comm= -p 2>/dev/null | grep -qx sleep &&
            return 0
        sleep 0.2
    done
    echo "FAIL: the command of run $2 did not start within 30 s"
    fail=1
}

p1="vml$(head -c3 /dev/urandom | od -An -tx1 | tr -d ' \n')"
timeout 600 "$LAN" run tests/lan/scenarios/selftest.json --prefix "$p1" -- /usr/bin/python3 tests/lan/selftest.py
rc=$?
[ $rc -eq 0 ] || { echo "FAIL: selftest exit code $rc"; fail=1; }
leftovers "$p1" || fail=1

# A run stopped by SIGTERM in the middle of its command tears down as well.
p2="vml$(head -c3 /dev/urandom | od -An -tx1 | tr -d ' \n')"
start_idle_run tests/lan/scenarios/selftest.json "$p2"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ $rc -ne 0 ] || { echo "FAIL: interrupted run exited 0"; fail=1; }
leftovers "$p2" || fail=1

# The field shapes (two workstation adapters, three segments, a router) go the
# same way, and so does a shape the tool refuses halfway through building it.
p3="vml$(head -c3 /dev/urandom | od -An -tx1 | tr -d ' \n')"
start_idle_run tests/lan/scenarios/adapters.json "$p3"
kill -TERM "$pid"
wait "$pid"
leftovers "$p3" || fail=1
bad=$(mktemp --suffix=.json)
# (the last device's gateway is on none of its subnets: its route fails)
sed 's/"route_via": "198.18.0.129"/"route_via": "198.18.0.250"/' tests/lan/scenarios/adapters.json >"$bad"
p4="vml$(head -c3 /dev/urandom | od -An -tx1 | tr -d ' \n')"
"$LAN" run "$bad" --prefix "$p4" -- true
rc=$?
rm -f "$bad"
[ $rc -eq 3 ] || { echo "FAIL: a route the LAN cannot build gave $rc, expected 3"; fail=1; }
leftovers "$p4" || fail=1

# The exit code of the command is passed on.
"$LAN" run tests/lan/scenarios/selftest.json -- sh -c 'exit 7'
rc=$?
[ $rc -eq 7 ] || { echo "FAIL: exit code $rc, expected 7"; fail=1; }

[ $fail -eq 0 ] && echo "teardown check passed" || echo "teardown check FAILED"
exit $fail
