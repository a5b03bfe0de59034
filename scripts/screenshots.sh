#!/usr/bin/env bash
# Takes screenshots of every page in English, German and French, at 100 % and with fonts at 150 % (OUTDIR/150/) (simulated LAN, Xvfb; needs root and a configured build/): scripts/screenshots.sh [OUTDIR]
# The manual shows those of OUTDIR (build/screenshots/ by default): <name>_<lang>.png for
# devices_page, device_options, dnd_page, firmware_page, local_ftp_page, devices_outside and
# session_log, and language_dialog.png; build the target `manual` again after taking them.
set -euo pipefail
. "$(dirname "$0")/as-root.sh"
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${BUILD_DIR:-$repo/build}")
out=$(realpath -m "${1:-$build/screenshots}")
mkdir -p "$out"
cmake -S "$repo" -B "$build" >/dev/null
cmake --build "$build" --target gui_devices_page gui_device_options gui_dnd_page \
    gui_firmware_page gui_local_ftp_page gui_startup gui_subnet gui_session_log_window catalogs
# The catalogues are found relative to the working directory.
cd "$build"
shoot() {  # shoot SCENARIO TEST_FILTER LANG [OUTDIR]
    VARIMESH_SCREENSHOT_DIR="${4:-$out}" VARIMESH_SCREENSHOT_LANG="$3" \
        "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/$1.json" -- \
        "$repo/tests/gui/run_under_xvfb.sh" "$build/tests/gui_$1" --gtest_filter="$2"
}
# Keep going when one picture fails: the others are still worth looking at.
set +e
# The language question of the first start (it is never translated).
VARIMESH_SCREENSHOT_DIR="$out" "$repo/tests/lan/lan" run "$repo/tests/lan/scenarios/startup.json" -- \
    "$repo/tests/gui/run_under_xvfb.sh" "$build/tests/gui_startup" --gtest_filter='*LanguageQuestion*'
for lang in en de fr; do
    shoot devices_page '*SelectorListsByName*' "$lang"
    shoot device_options '*AHealthyDevice*' "$lang"
    shoot dnd_page '*SdCardIsShownBeforeUsb*' "$lang"
    shoot firmware_page '*FtpWithoutShell*' "$lang"
    shoot local_ftp_page '*Root*:*Unknown*' "$lang"
    # For the manual: a device outside this computer's networks, and the log.
    shoot subnet '*AOutsideDeviceIsMarkedAndLeftUntested*' "$lang"
    shoot session_log_window '*LogShowsTheRefreshLiveFiltersByDeviceAndCopies*' "$lang"
done
# 150 %: GTK scales fonts by GDK_DPI_SCALE, as a desktop with fractional
# scaling or a larger text setting does; the layout has to follow the text.
mkdir -p "$out/150"
export GDK_DPI_SCALE=1.5
for lang in en de fr; do
    shoot devices_page '*SelectorListsByName*' "$lang" "$out/150"
    shoot device_options '*AHealthyDevice*' "$lang" "$out/150"
    shoot dnd_page '*SdCardIsShownBeforeUsb*' "$lang" "$out/150"
    shoot firmware_page '*FtpWithoutShell*' "$lang" "$out/150"
    shoot local_ftp_page '*Root*:*Unknown*' "$lang" "$out/150"
done
unset GDK_DPI_SCALE
ls -1 "$out"/*.png "$out"/150/*.png
