#!/usr/bin/env bash
# Benchmarks (as root): builds the driver into build-bench/ (Release), measures refresh cost (1 to 1,000 devices), transfer speed, a large listing, a search with 1,000 answers and start-up against the simulator in the virtual LAN, prints the table and writes it to bench/results/latest.md.
set -uo pipefail
. "$(dirname "$0")/../scripts/as-root.sh"
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
results=$root/bench/results
repeat=${BENCH_REPEAT:-3}       # refreshes per device count
quick_repeat=${BENCH_QUICK_REPEAT:-5}  # transfers, listings, start-ups

if [[ $(id -u) != 0 ]]; then
    echo "bench: run as root (the virtual LAN needs it)" >&2
    exit 2
fi
for tool in cmake curl xvfb-run ip; do
    command -v "$tool" >/dev/null || { echo "bench: $tool missing; run scripts/setup.sh" >&2; exit 2; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARIMESH_BENCH=ON >/dev/null || exit 2
cmake --build "$build" --target varimesh_bench -j"${JOBS:-2}" >/dev/null || exit 2

parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# measure SCENARIO PART DRIVER-ARGS...: one LAN, one run of the driver under Xvfb.
measure() {
    local scenario=$1 part=$2
    shift 2
    echo "bench: $scenario: $*" >&2
    tests/lan/lan run "bench/scenarios/$scenario.json" -- \
        tests/gui/run_under_xvfb.sh "$build/bench/varimesh_bench" --out "$parts/$part.md" "$@" >/dev/null
    local status=$?
    ((status == 0)) || echo "bench: the run in $scenario ended with status $status" >&2
}
# The one-device refresh is the measure of the others: its median goes to a file.
baseline=$parts/one-device.txt
measure refresh-1 1 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-5 2 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-20 3 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-100 3b --repeat "$repeat" --baseline "$baseline" refresh
# A hall sharing one FTP server that is down, against one device whose server is down.
measure refresh-1-server-down 3b1 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-40-server-down 3b2 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-12-one-client-server 3b3 --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-100-own-servers 3c --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-1000 3d --repeat "$repeat" --baseline "$baseline" refresh
measure refresh-5-silent 3e --repeat "$repeat" refresh-silent
measure files 4 --repeat "$quick_repeat" files
measure search-1000 6 --repeat "$quick_repeat" search
measure refresh-20 5 --repeat "$quick_repeat" startup

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
[[ -z $(git status --porcelain --untracked-files=no 2>/dev/null) ]] || commit="$commit with local changes"
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)
mkdir -p "$results"
{
    echo "Varimesh benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit;"
    echo "$(nproc) cores (${cpu:-unknown CPU}), load average at start $load_before."
    echo
    echo "| Figure | Varimesh | Reference | Ratio | Target | Met |"
    echo "|---|---|---|---|---|---|"
    cat "$parts"/*.md 2>/dev/null
    echo
    echo "- Medians: $repeat refreshes per device count, $quick_repeat runs of the others."
    echo "- Refresh: a click on the Devices page's Refresh to the end of its handler (search and"
    echo "  connection test under the progress dialog). Required waits: the search window (one second of"
    echo "  listening after the request, however many answer) and per device 7 x 400 ms before the"
    echo "  FTP session and the six shell log-ins plus 10 ms before each of the 64 tokens read from"
    echo "  the simulator's answers. The driver counts the pauses the program really took and names"
    echo "  them when they differ. More devices are tested side by side, all at once up to the"
    echo "  machine's limit (256): their refresh is compared with the one-device refresh of the same"
    echo "  run. Every device is asked \"msg tstftp\" at once; only those a server passed while failing"
    echo "  others (it was busy) are asked again, one at a time per server, each logging in when its"
    echo "  turn has come. \"Sharing one FTP server\": the devices name one server, which answers all of"
    echo "  them (goal for 100: <= 1.15 x one device); \"own servers\": each names another. \"Down\": the"
    echo "  server is switched off and each device's own test fails after 3 s; 40 such devices are to be"
    echo "  fully tested (every query but the FTP test passing) within 1.5 x one device whose server is"
    echo "  down (one device + one failure). \"One client at a time\": 12 devices on a server that refuses"
    echo "  a second client; every device is to pass its FTP test. The silent device's shell logs in"
    echo "  and then says nothing; the figure runs from the click to the closed dialog."
    echo "- 1,000 devices: four simulators answer for 250 devices each, every device on an address of"
    echo "  its own in one /22 segment (the workstation's adapter is a /22 too); their CHIP.INI names no"
    echo "  FTP server, so no device waits for another's turn. Memory: anonymous (heap, stacks) and"
    echo "  peak resident of the driver (the program's window and its test) after the refreshes."
    echo "- Transfers and listing: the Drag and Drop page's file tree in the main window (Save as with"
    echo "  the file dialog answered by the driver, its time left out; a drop, with the relisting after"
    echo "  it). The 400 ms pause before each FTP log-in is shown apart and left out of the ratios."
    echo "  curl runs in passive mode (PASV, as the tree) against the same simulated server right after"
    echo "  each run; the download is also compared with curl saving into a file in the same folder."
    echo "- Listing: 5,000 entries (one in ten a directory), from SetPath until the tree holds them"
    echo "  sorted, plus the time the tree control takes to measure and draw them."
    echo "- Search: one search answered by 1,000 devices (one simulator answering for all of them,"
    echo "  in one burst), from the call to its return, and how many answers it read."
    echo "- Start-up: from the fork of a fresh process (language already chosen) to the first paint"
    echo "  of the Devices page. Memory: resident set once the first refresh has ended; anonymous is"
    echo "  the part that is no mapped file (heap, stacks). Under Xvfb GTK maps Mesa's software GL"
    echo "  (with LLVM), which is most of the rest."
    echo "- The simulated devices are Python (pyftpdlib): their LIST and STOR speed bounds both sides."
} >"$results/latest.md"
cat "$results/latest.md"
