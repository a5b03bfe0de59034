#!/usr/bin/env bash
# Installs everything Varimesh needs to build, test and run its demo (Debian 12, as root). Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libwxgtk3.2-dev wx3.2-headers wx-common
    libgtest-dev googletest nlohmann-json3-dev
    gettext locales
    xvfb xauth x11-utils imagemagick fonts-dejavu-core
    iproute2 nftables procps psmisc python3 python3-pyftpdlib python3-jsonschema curl
    clang libclang-rt-14-dev valgrind
    vsftpd
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi dbus-x11
    help2man librsvg2-bin desktop-file-utils appstream dpkg-dev strace
    libsecret-1-0 gnome-keyring
)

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
