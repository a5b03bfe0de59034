#!/usr/bin/env bash
# Sets up the machine, builds Varimesh and runs every test (unit, simulated LAN, GUI under Xvfb). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j2 "$@"
