#!/usr/bin/env bash
# Screenshots of the Windows build's main window under Wine, in German and
# French, after the first refresh against the demo LAN's simulated devices:
#   scripts/screenshots-windows.sh [OUTDIR]      (root; after scripts/build-windows.sh --tests)
# Writes OUTDIR/windows-<lang>.png and the simulators' traffic logs of each run
# to OUTDIR/logs-<lang>/ (the full connection test of every device is there);
# the same at 150 % (144 DPI, Windows' default on 14-15" laptops) as
# OUTDIR/windows-<lang>-150.png.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${VARIMESH_WINDOWS_BUILD:-$repo/build-windows}")
out=$(realpath -m "${1:-$build/screenshots}")
wait_seconds=${VARIMESH_SHOT_AFTER:-45}
mkdir -p "$out"
status=0
[[ -f $build/varimesh.exe ]] || { echo "no $build/varimesh.exe: run scripts/build-windows.sh --tests" >&2; exit 2; }
if [[ ! -f $build/wine-template/.complete ]]; then
    "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/startup.json" -- \
        "$repo/tests/wine/make_prefix.sh" "$build/wine-template"
fi
# A copy of the template whose display runs at 144 DPI (Wine runs inside the
# virtual LAN, as it does for the template itself).
if [[ ! -f $build/wine-template-150/.dpi144 ]]; then
    rm -rf "$build/wine-template-150"
    cp -a "$build/wine-template" "$build/wine-template-150"
    "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/startup.json" -- bash -c '
        source "$1/tests/wine/wine_env.sh"
        export WINEPREFIX="$2" HOME=$(mktemp -d)
        "$WINE" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
        timeout 120 "$WINESERVER" -w || true
        rm -rf "$HOME"
        grep -qi "\"LogPixels\"=dword:00000090" "$2/user.reg" && touch "$2/.dpi144"' \
        _ "$repo" "$build/wine-template-150" || status=1
fi
settings=$(mktemp); trap 'rm -f "$settings"' EXIT
for entry in de:1 fr:2; do
    lang=${entry%%:*}
    printf 'Language=%s\n' "${entry#*:}" > "$settings"
    for scale in 100 150; do
        template=$build/wine-template suffix=""
        [[ $scale == 150 ]] && template=$build/wine-template-150 suffix=-150
        rm -rf "$out/logs-$lang$suffix"
        WINE_TEMPLATE="$template" "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/demo.json" -- \
            "$repo/tests/wine/run_under_wine.sh" --settings "$settings" \
            --shot "$out/windows-$lang$suffix.png" --after "$wait_seconds" \
            --logs "$out/logs-$lang$suffix" "$build/varimesh.exe" || status=1
    done
done
ls -1 "$out"/windows-*.png
exit $status
