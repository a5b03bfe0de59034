#!/usr/bin/env bash
# Sets up the machine, builds Varimesh and runs every test (unit, simulated LAN, GUI under Xvfb), then unit and LAN tests under sanitizers and the fuzzers briefly. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j2 "$@")
# A run narrowed by ctest arguments stops here.
if (($#)); then exit 0; fi

# The unit and protocol tests once more under AddressSanitizer (leaks too) and
# UBSan, then every fuzz target for a few seconds.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARIMESH_SANITIZE=ON
cmake --build build-asan -j"$(nproc)" --target sanitize_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j2 -L sanitize)
VARIMESH_FUZZ_RUNS="${VARIMESH_CI_FUZZ_RUNS:-200000}" scripts/fuzz.sh
