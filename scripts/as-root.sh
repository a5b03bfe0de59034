# shellcheck shell=sh
# Sourced first by every script that needs root (apt, the virtual LAN's
# network namespaces, /var/cache), with the script's own arguments in place:
#   . "$(dirname "$0")/as-root.sh"
# As root it does nothing, so the scripts run as they are in a root shell or a
# container without sudo. Otherwise it runs the calling script again through
# sudo, with the same arguments and with the variables that steer the scripts
# (VARIMESH_*, BENCH_*, BUILD_DIR, DISPLAY, XAUTHORITY), which sudo's reset
# environment would drop. Without sudo it says so and ends.
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$(basename "$0"): needs root; sudo is not installed, so run it in a root shell" >&2
        exit 1
    fi
    set -- "$0" "$@"
    for as_root_name in $(env | sed -n 's/^\(VARIMESH_[A-Za-z0-9_]*\|BENCH_[A-Za-z0-9_]*\|BUILD_DIR\|DISPLAY\|XAUTHORITY\)=.*/\1/p'); do
        eval "as_root_value=\${$as_root_name}"
        set -- "$as_root_name=$as_root_value" "$@"
    done
    echo "$(basename "$0"): needs root; running it again with sudo" >&2
    exec sudo -- env "$@"
fi
