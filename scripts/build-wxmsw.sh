#!/bin/sh
# Builds wxWidgets for Windows (static, MinGW-w64) from Debian's own source
# package of wxWidgets 3.2 and prints the install prefix on the last line.
#
# The build is cached under /var/cache/varimesh-wxmsw/<version>-<hash of the
# configure switches, this script and the compiler>, so only the first run on a
# machine pays for it (about 13 minutes on two cores). Run as root (a user
# with sudo is asked for it): it installs the cross compiler and, when apt
# knows no deb-src source yet, adds one, for the mirror and suites apt already
# uses, in /etc/apt/sources.list.d/varimesh-deb-src.sources (remove that file
# to take it back). It changes nothing else of the system: the compilers are
# called by their POSIX-threads names (x86_64-w64-mingw32-gcc-posix, -g++-posix),
# so the system's choice of MinGW flavour (update-alternatives) stays as it is.
#
# Only what Varimesh uses is built (base, net, core, adv). Debian's source has
# no bundled PNG/JPEG/TIFF/expat libraries, and Varimesh needs none of them:
# its artwork is XPM and drawn code, its settings are a plain text file.
set -eu
. "$(dirname "$0")/as-root.sh"

CACHE_ROOT=${VARIMESH_WXMSW_CACHE:-/var/cache/varimesh-wxmsw}
HOST=x86_64-w64-mingw32

log() { echo "build-wxmsw: $*" >&2; }

# Packages from Debian: the POSIX-threads flavour of the cross compiler (wx
# and std::thread both need it), zlib for the cross compiler, dpkg-dev for
# unpacking the source package.
need=""
for p in g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev xz-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || need="$need $p"
done
if [ -n "$need" ]; then
    log "installing$need"
    apt-get update >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need >&2
fi
# By name, whatever x86_64-w64-mingw32-g++ points to on this machine.
CC_POSIX=$HOST-gcc-posix
CXX_POSIX=$HOST-g++-posix

# The source comes from the same Debian mirror and suites apt already uses
# for binaries, read from the deb822 or the one-line sources of this machine.
SRC_LIST=/etc/apt/sources.list.d/varimesh-deb-src.sources
have_src() {
    grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_src; then
    uri=""; suites=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
        suites=$(awk '/^Suites:/ {$1=""; print; exit}' /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1=="deb" && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list)
        suites=$(awk '$1=="deb" && $2 !~ /security/ {print $3; exit}' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || { log "no Debian mirror found in /etc/apt/sources.list*"; exit 1; }
    log "adding deb-src for $uri$suites"
    cat > "$SRC_LIST" <<EOF
Types: deb-src
URIs: $uri
Suites:$suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update >&2
fi

CONFIGURE_FLAGS="--host=$HOST --build=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE 2>/dev/null || echo x86_64-linux-gnu)
 --with-msw --disable-shared --enable-unicode --disable-debug_info --disable-precomp-headers
 --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
 --without-regex --without-liblzma --without-libcurl --without-opengl --disable-svg
 --disable-xrc --disable-html --disable-htmlhelp --disable-aui --disable-stc
 --disable-webview --disable-richtext --disable-propgrid --disable-ribbon --disable-mediactrl
 --disable-webrequest --disable-sound --disable-joystick"

version=$(apt-cache showsrc wxwidgets3.2 2>/dev/null | awk '/^Version:/ {print $2; exit}')
[ -n "$version" ] || { log "apt-cache knows no source of wxwidgets3.2"; exit 1; }
# The cache key: the switches and the compiler (a new wx version has a
# directory of its own anyway). The compiler's version line is taken with the
# name builds before this one saw (x86_64-w64-mingw32-g++, then switched to the
# POSIX flavour), so the same compiler keeps the same key and the cached
# library is used again.
compiler=$($CXX_POSIX --version | head -1 | sed "s/^$CXX_POSIX /$HOST-g++ /")
hash=$( { echo "$CONFIGURE_FLAGS"; echo "$compiler"; } | sha256sum | cut -c1-12)
PREFIX="$CACHE_ROOT/$(echo "$version" | tr '+~:' '---')-$hash"
# One build at a time: a second run waits for the first and then finds its
# result.
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/.lock"
flock 9
if [ -f "$PREFIX/.complete" ]; then
    log "cached build in $PREFIX"
    echo "$PREFIX"
    exit 0
fi

WORK="$CACHE_ROOT/build-$hash"
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK"
log "fetching the Debian source of wxwidgets3.2 $version"
(cd "$WORK" && apt-get source -q wxwidgets3.2="$version" >&2)
srcdir=$(find "$WORK" -maxdepth 1 -mindepth 1 -type d -name 'wxwidgets3.2-*' | head -1)
[ -n "$srcdir" ] || { log "apt-get source unpacked nothing"; exit 1; }

log "configuring ($WORK/obj)"
mkdir -p "$WORK/obj"
start=$(date +%s)
# shellcheck disable=SC2086
(cd "$WORK/obj" && "$srcdir/configure" --prefix="$PREFIX" $CONFIGURE_FLAGS \
    CC="$CC_POSIX" CXX="$CXX_POSIX" >"$WORK/configure.log" 2>&1) || {
    tail -30 "$WORK/configure.log" >&2; exit 1; }
log "building with $(nproc) jobs (the log is $WORK/make.log)"
(cd "$WORK/obj" && nice -n 15 make -j"$(nproc)" >"$WORK/make.log" 2>&1 && make install >>"$WORK/make.log" 2>&1) || {
    tail -30 "$WORK/make.log" >&2; exit 1; }
log "built in $(( $(date +%s) - start )) s"
touch "$PREFIX/.complete"
rm -rf "$WORK"
echo "$PREFIX"
