#!/usr/bin/env bash
# Lays out what the installer carries and runs makensis (the CMake target
# "installer" calls it):  make-installer.sh BUILD_DIR WXMSW_PREFIX VERSION SOURCE_DIR
# Beside our catalogues go wxWidgets' own (wxstd.mo: the buttons of its
# dialogs), from the wxMSW build; a language without one still installs.
set -euo pipefail
build=$1 wx_prefix=$2 version=$3 source=$4
stage="$build/installer"
rm -rf "$stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/varimesh.exe" "$build/varimesh.exe"
cp "$build/varimesh.ico" "$stage/"
for po in "$source"/po/*.po; do
    lang=$(basename "$po" .po)
    mkdir -p "$stage/$lang"
    cp "$build/$lang/Varimesh.mo" "$stage/$lang/"
    wxstd=$(ls "$wx_prefix"/share/locale/"$lang"/LC_MESSAGES/wxstd*.mo 2>/dev/null | head -1 || true)
    if [[ -n $wxstd ]]; then
        cp "$wxstd" "$stage/$lang/wxstd.mo"
        cp "$wxstd" "$build/$lang/wxstd.mo"  # for varimesh.exe run from the build directory
    fi
done
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/varimesh-setup.exe" \
    "$source/windows/varimesh.nsi"
