#!/usr/bin/env bash
# Builds Varimesh for 64-bit Windows on Debian 12 (as root, from a fresh clone):
#   build-windows/varimesh.exe        the program (static: no DLLs beside it)
#   build-windows/varimesh-cli.exe    the command line as a console program
#   build-windows/varimesh-setup.exe  the installer, per user or per machine
#                                     (programs, catalogues, start-menu entry,
#                                     firewall rules, uninstaller)
#   build-windows/varimesh.msi        the per-machine installation as an MSI
#
# With VARIMESH_SIGN_PKCS12=<certificate.pfx> (and VARIMESH_SIGN_PASSWORD_FILE,
# VARIMESH_SIGN_TIMESTAMP) the programs and installers are signed
# (windows/sign.sh); without it they stay unsigned.
#
#   scripts/build-windows.sh            program and installer
#   scripts/build-windows.sh --tests    also the test binaries for Wine
#
# The first run on a machine builds wxWidgets for Windows from Debian's source
# package (scripts/build-wxmsw.sh, cached under /var/cache/varimesh-wxmsw);
# later runs reuse it.
#
# What it changes on the machine (as root; a user with sudo is asked for it):
# it installs the Debian packages listed below, and build-wxmsw.sh adds a
# deb-src entry for the mirror apt already uses when there is none
# (/etc/apt/sources.list.d/varimesh-deb-src.sources). The MinGW compilers are
# called by their POSIX-threads names (cmake/mingw-w64-x86_64.cmake); the
# system's alternatives for x86_64-w64-mingw32-gcc/g++ are left as they are.
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
cd "$(dirname "$0")/.."
tests=0
[[ ${1:-} == --tests ]] && tests=1
build=${VARIMESH_WINDOWS_BUILD:-build-windows}

# The cross compiler and zlib for it, the report's JSON header, the installers
# (NSIS; msitools and wixl for the MSI), signing, the icon (ImageMagick), the
# catalogues (gettext), the manual (python3-markdown) and GoogleTest's sources
# for the Windows test binaries.
packages=(cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nlohmann-json3-dev nsis imagemagick gettext
          python3-markdown googletest msitools wixl osslsigncode)
((tests)) && packages+=(wine64 xvfb xauth python3 iproute2)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

wx_prefix=$(scripts/build-wxmsw.sh | tail -1)
echo "build-windows: wxWidgets for Windows in $wx_prefix"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DWXMSW_PREFIX="$wx_prefix" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
targets=(varimesh varimesh-cli catalogs installer)
((tests)) && targets+=(windows_tests)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
ls -l "$build/varimesh.exe" "$build/varimesh-cli.exe" "$build/varimesh-setup.exe" "$build/varimesh.msi"
