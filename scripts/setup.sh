#!/usr/bin/env bash
# Installs everything Varimesh needs to build, test and run its demo (Debian 12, as root). Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libwxgtk3.2-dev wx3.2-headers wx-common
    libgtest-dev googletest
    gettext locales
    xvfb xauth x11-utils imagemagick fonts-dejavu-core
    iproute2 procps psmisc python3 python3-pyftpdlib curl
    clang libclang-rt-14-dev valgrind
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
