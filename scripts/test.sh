#!/usr/bin/env bash
# Sets up the machine, builds Varimesh and runs every test (unit, simulated LAN, GUI under Xvfb), then unit and LAN tests under sanitizers (the connection test also under ThreadSanitizer) and the fuzzers briefly, then the Windows build and its tests under Wine. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
# The LAN tests mostly wait on their peers (each in namespaces of its own):
# four side by side keep two cores busy without starving the timed checks.
(cd build && ctest --output-on-failure -j4 "$@")
# A run narrowed by ctest arguments stops here.
if (($#)); then exit 0; fi

# The unit and protocol tests once more under AddressSanitizer (leaks too) and
# UBSan, then every fuzz target for a few seconds.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARIMESH_SANITIZE=ON
cmake --build build-asan -j"$(nproc)" --target sanitize_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j4 -L sanitize)
# The connection test's workers under ThreadSanitizer: the tests that run them
# (about 5 minutes to build on two cores, 1 minute to run; VARIMESH_CI_TSAN=0 skips it).
if [[ ${VARIMESH_CI_TSAN:-1} != 0 ]]; then
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARIMESH_TSAN=ON
    cmake --build build-tsan -j"$(nproc)" --target tsan_tests
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../tests/tsan.supp" \
        ctest --output-on-failure -j2 -L tsan)
fi
VARIMESH_FUZZ_RUNS="${VARIMESH_CI_FUZZ_RUNS:-200000}" scripts/fuzz.sh

# Windows: the cross build and its installer, then the unit, protocol and
# start-up tests under Wine in the virtual LAN. The first run on a machine
# also builds wxWidgets for Windows from Debian's source (cached afterwards).
if [[ ${VARIMESH_CI_WINDOWS:-1} != 0 ]]; then
    windows_start=$(date +%s)
    scripts/build-windows.sh --tests
    (cd build-windows && ctest --output-on-failure -j2)
    echo "test.sh: Windows build and Wine tests took $(( $(date +%s) - windows_start )) s"
fi
