#!/usr/bin/env bash
# Builds the Debian package varimesh_<version>_amd64.deb (a Release build of the program only, in build-deb/) and prints its path.
#
#   scripts/build-deb.sh            into build-deb/
#   VARIMESH_DEB_BUILD=DIR scripts/build-deb.sh
#
# Install it with `apt install ./varimesh_<version>_amd64.deb` (as root); the
# build needs the packages `scripts/setup.sh --build` installs, and no root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VARIMESH_DEB_BUILD:-build-deb}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The package holds the program only: the targets below are built, and the
# install step cpack runs does not build the rest (the tests) first.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARIMESH_DEB=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target varimesh catalogs desktop_icons man_page manual
rm -f "$build"/varimesh_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || {
    echo "build-deb.sh: cpack failed (its log: $build/_CPack_Packages/Linux/DEB/)" >&2
    exit 1
}
ls "$(cd "$build" && pwd)"/varimesh_*_amd64.deb
