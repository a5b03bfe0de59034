#!/usr/bin/env bash
# Screenshots of the Windows build's main window under Wine, in German and
# French, after the first refresh against the demo LAN's simulated devices:
#   scripts/screenshots-windows.sh [OUTDIR]      (root; after scripts/build-windows.sh --tests)
# Writes OUTDIR/windows-<lang>.png and the simulators' traffic logs of each run
# to OUTDIR/logs-<lang>/ (the full connection test of every device is there).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${VARIMESH_WINDOWS_BUILD:-$repo/build-windows}")
out=$(realpath -m "${1:-$build/screenshots}")
wait_seconds=${VARIMESH_SHOT_AFTER:-45}
mkdir -p "$out"
[[ -f $build/varimesh.exe ]] || { echo "no $build/varimesh.exe: run scripts/build-windows.sh --tests" >&2; exit 2; }
if [[ ! -f $build/wine-template/.complete ]]; then
    "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/startup.json" -- \
        "$repo/tests/wine/make_prefix.sh" "$build/wine-template"
fi
settings=$(mktemp); trap 'rm -f "$settings"' EXIT
status=0
for entry in de:1 fr:2; do
    lang=${entry%%:*}
    printf 'Language=%s\n' "${entry#*:}" > "$settings"
    rm -rf "$out/logs-$lang"
    WINE_TEMPLATE="$build/wine-template" "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/demo.json" -- \
        "$repo/tests/wine/run_under_wine.sh" --settings "$settings" --shot "$out/windows-$lang.png" \
        --after "$wait_seconds" --logs "$out/logs-$lang" "$build/varimesh.exe" || status=1
done
ls -1 "$out"/windows-*.png
exit $status
