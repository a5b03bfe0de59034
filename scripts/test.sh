#!/usr/bin/env bash
# Sets up the machine, builds Varimesh and runs every test (unit, simulated LAN, GUI under Xvfb), then unit and LAN tests under sanitizers (the connection test also under ThreadSanitizer) and the fuzzers briefly, then the Windows build and its tests under Wine. Needs root.
#
#   scripts/test.sh               everything
#   scripts/test.sh -R protocol   the Linux build and the ctest run narrowed by these arguments
#
# The LAN tests spend their time waiting on peers and time-outs, so the other
# builds (sanitizer, ThreadSanitizer, Windows) compile at the lowest priority
# while they run, one after the other; each pass of tests starts as soon as
# its build is there. VARIMESH_CI_TSAN=0 and VARIMESH_CI_WINDOWS=0 leave a
# pass out.
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
cd "$(dirname "$0")/.."
start=$(date +%s)
say() { echo "test.sh: $* ($(( $(date +%s) - start )) s)"; }

scripts/setup.sh
# Line tables are all a failing test's backtrace needs; full debug information
# doubles the compile time.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
cmake -S . -B build "${flags[@]}" >/dev/null
cmake --build build -j"$(nproc)"
say "built build/"
if (($#)); then
    cd build && exec ctest --output-on-failure -j8 "$@"
fi

# The sanitizer tree is built with clang so that the fuzz targets share it:
# AddressSanitizer with leak checks and UBSan, at -O1 as sanitizers advise.
logs=build-logs
mkdir -p "$logs"
done_dir=$(mktemp -d)
# A process group of its own, so that a failing pass stops the builds too.
set -m
(
    set -e
    CC=clang CXX=clang++ cmake -S . -B build-asan -DVARIMESH_SANITIZE=ON -DVARIMESH_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    nice -n 19 cmake --build build-asan -j"$(nproc)" --target sanitize_tests fuzz_all
    touch "$done_dir/asan"
    if [[ ${VARIMESH_CI_TSAN:-1} != 0 ]]; then
        cmake -S . -B build-tsan -DVARIMESH_TSAN=ON \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
        nice -n 19 cmake --build build-tsan -j"$(nproc)" --target tsan_tests
    fi
    touch "$done_dir/tsan"
    # The first run on a machine also builds wxWidgets for Windows from
    # Debian's source (cached afterwards).
    if [[ ${VARIMESH_CI_WINDOWS:-1} != 0 ]]; then nice -n 19 scripts/build-windows.sh --tests; fi
    touch "$done_dir/windows"
) >"$logs/builds.log" 2>&1 &
builder=$!
set +m
trap 'kill -- -$builder 2>/dev/null || true; rm -rf "$done_dir"' EXIT

await() {
    while [[ ! -e $done_dir/$1 ]]; do
        if ! kill -0 "$builder" 2>/dev/null && [[ ! -e $done_dir/$1 ]]; then
            tail -n 60 "$logs/builds.log"
            echo "test.sh: the build for the $1 pass failed (whole log: $logs/builds.log)"
            exit 1
        fi
        sleep 2
    done
}

# Eight side by side: they wait far more than they compute (about one core in
# all), and the longest start first (COST in tests/CMakeLists.txt).
(cd build && ctest --output-on-failure -j8)
say "Linux tests passed"

await asan
say "built build-asan/"
fuzz_log="$logs/fuzz.log"
VARIMESH_FUZZ_BUILD=build-asan VARIMESH_FUZZ_RUNS="${VARIMESH_CI_FUZZ_RUNS:-200000}" \
    scripts/fuzz.sh >"$fuzz_log" 2>&1 &
fuzzer=$!
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j6 -L sanitize)
if ! wait "$fuzzer"; then
    cat "$fuzz_log"
    exit 1
fi
tail -n 1 "$fuzz_log"
say "sanitizer tests and fuzzers passed"

await tsan
if [[ ${VARIMESH_CI_TSAN:-1} != 0 ]]; then
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../tests/tsan.supp" \
        ctest --output-on-failure -j2 -L tsan)
    say "ThreadSanitizer tests passed"
fi

await windows
if [[ ${VARIMESH_CI_WINDOWS:-1} != 0 ]]; then
    say "built build-windows/"
    (cd build-windows && ctest --output-on-failure -j4)
    say "Windows tests under Wine passed"
fi
say "all tests passed"
