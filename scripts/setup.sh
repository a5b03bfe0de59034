#!/usr/bin/env bash
# Installs what Varimesh needs (Debian 12). Safe to run again. Needs root; run
# by a user, it runs itself again with sudo.
#
#   scripts/setup.sh           everything: build, the .deb, the tests, the demo,
#                              the benchmarks (scripts/test.sh runs this)
#   scripts/setup.sh --build   only what building the program, its manual and
#                              the .deb needs (scripts/build-deb.sh); no test
#                              tools, no services, no change to the locales
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
build_only=0
case "${1:-}" in
    --build) build_only=1 ;;
    "") ;;
    *) echo "usage: scripts/setup.sh [--build]" >&2; exit 2 ;;
esac

# Building the program and the Debian package (scripts/build-deb.sh).
build_packages=(
    # compiler, CMake and the wxWidgets 3.2 (GTK) it links
    build-essential cmake pkg-config
    libwxgtk3.2-dev wx3.2-headers wx-common
    # the report's JSON; GoogleTest, which configuring the source tree looks for
    nlohmann-json3-dev libgtest-dev
    # msgfmt for the German and French catalogues
    gettext
    # the manual, Markdown to HTML (scripts/make-manual.py)
    python3-markdown
    # the man page (from --help), the icons (SVG to PNG)
    help2man librsvg2-bin
    # cpack's Debian package: dpkg-shlibdeps computes its dependencies, and
    # finds the binaries to look at with file
    dpkg-dev file
)
# Running the tests, the demo and the benchmarks on top of that.
test_packages=(
    # the GoogleTest sources (the Windows test build compiles them too)
    googletest
    # the system locales the German and French texts need at run time
    locales
    # a display for the window tests and the screenshots, and their fonts
    xvfb xauth x11-utils imagemagick fonts-dejavu-core
    # the virtual LAN (network namespaces, its firewall), the device simulator
    # (Python, pyftpdlib), the report's JSON schema, curl for the benchmarks
    iproute2 nftables procps psmisc python3 python3-pyftpdlib python3-jsonschema curl
    # the sanitizer and fuzzing builds
    clang libclang-rt-14-dev
    # a real FTP server, started by a test inside the virtual LAN only
    vsftpd
    # the accessibility tests (AT-SPI)
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi dbus-x11
    # the .deb test: menu entry and AppStream checks, the catalogue probe
    desktop-file-utils appstream strace
    # the secret store tests (libsecret and a keyring to talk to)
    libsecret-1-0 gnome-keyring
)
packages=("${build_packages[@]}")
((build_only)) || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # No package may start a service here: vsftpd's would listen on port 21 of
    # every address of this machine. The tests start the binary themselves,
    # with their own configuration, inside the virtual LAN only.
    own_policy=
    if [[ ! -e /usr/sbin/policy-rc.d ]]; then
        printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
        own_policy=1
        trap 'rm -f /usr/sbin/policy-rc.d' EXIT
    fi
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
    if [[ -n "$own_policy" ]]; then rm -f /usr/sbin/policy-rc.d; trap - EXIT; fi
fi
if ((build_only)); then
    echo "setup: the build packages are present"
    exit 0
fi
# Nor at the next boot, and not now if an earlier install started it.
if [[ -d /run/systemd/system ]]; then
    systemctl disable --now vsftpd.service >/dev/null 2>&1 || true
elif command -v update-rc.d >/dev/null; then
    update-rc.d vsftpd disable >/dev/null 2>&1 || true
    invoke-rc.d vsftpd stop >/dev/null 2>&1 || true
fi

# German and French need their system locales, or the catalogues cannot load.
for loc in de_DE.UTF-8 fr_FR.UTF-8 en_US.UTF-8; do
    if ! locale -a 2>/dev/null | grep -qix "${loc/UTF-8/utf8}"; then
        sed -i "s/^# *\(${loc} UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${loc} UTF-8" /etc/locale.gen || echo "${loc} UTF-8" >> /etc/locale.gen
        need_locale_gen=1
    fi
done
if [[ -n "${need_locale_gen:-}" ]]; then locale-gen >/dev/null; fi
echo "setup: all packages and locales present"
