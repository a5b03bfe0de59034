#!/usr/bin/env bash
# Screenshots of the Windows build under Wine (root; after scripts/build-windows.sh --tests):
#   scripts/screenshots-windows.sh [OUTDIR]
# - OUTDIR/windows-<lang>.png and windows-<lang>-150.png: varimesh.exe itself
#   after the first refresh against the demo LAN's simulated devices, in German
#   and French, at 100 % and at 150 % (144 DPI, Windows' default on 14-15"
#   laptops); the simulators' traffic logs of each run in OUTDIR/logs-<lang>[-150]/;
# - OUTDIR/language-question-150.png: the language question of the first start;
# - OUTDIR/pages/layout_<page>_<lang>_150_<size>.png: every page (Devices, Drag
#   and Drop, Device Options, Firmware, Local FTP-server) at 150 % in English,
#   German and French, as the window opens and at its smallest size, taken by
#   the layout test (gui_layout.exe) on a 1920x1080 screen.
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${VARIMESH_WINDOWS_BUILD:-$repo/build-windows}")
out=$(realpath -m "${1:-$build/screenshots}")
wait_seconds=${VARIMESH_SHOT_AFTER:-45}
mkdir -p "$out"
status=0
for exe in varimesh.exe tests/gui_layout.exe; do
    [[ -f $build/$exe ]] || { echo "no $build/$exe: run scripts/build-windows.sh --tests" >&2; exit 2; }
done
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
# The language question: a first start without settings, at 150 %.
WINE_TEMPLATE="$build/wine-template-150" "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/startup.json" -- \
    "$repo/tests/wine/run_under_wine.sh" --shot "$out/language-question-150.png" --after 15 \
    "$build/varimesh.exe" || status=1
# Every page at 150 %: the layout test shows each in turn and saves the
# window (as BMP: the library's Windows build writes no PNG).
rm -rf "$out/pages"; mkdir -p "$out/pages"
for lang in en de fr; do
    VARIMESH_SCREENSHOT_DIR="Z:$out/pages" WINE_TEMPLATE="$build/wine-template" \
        "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/layout.json" -- \
        "$repo/tests/wine/run_under_wine.sh" --xvfb --screen 1920x1080 --dpi 144 \
        "$build/tests/gui_layout.exe" --language="$lang" --scale=150 || status=1
done
for bmp in "$out"/pages/*.bmp; do
    [[ -f $bmp ]] || { status=1; break; }
    convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp" || status=1
done
ls -1 "$out"/*.png "$out"/pages/*.png
exit $status
