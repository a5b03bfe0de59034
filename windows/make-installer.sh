#!/usr/bin/env bash
# Lays out what the installers carry and builds them (the CMake target
# "installer" calls it):  make-installer.sh BUILD_DIR WXMSW_PREFIX VERSION SOURCE_DIR
#   BUILD_DIR/varimesh-setup.exe  NSIS: per user or per machine (windows/varimesh.nsi)
#   BUILD_DIR/varimesh.msi        msitools' wixl: per machine (windows/varimesh.wxs)
# Beside our catalogues go wxWidgets' own (wxstd.mo: the buttons of its
# dialogs), from the wxMSW build; a language without one still installs.
# With VARIMESH_SIGN_PKCS12 set the programs, the installer, its uninstaller
# and the MSI are signed (windows/sign.sh); without it all stay unsigned.
set -euo pipefail
build=$1 wx_prefix=$2 version=$3 source=$4
build=$(readlink -f "$build")
stage="$build/installer"
sign="$source/windows/sign.sh"
rm -rf "$stage"
mkdir -p "$stage"
for exe in varimesh varimesh-cli; do
    x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$build/$exe.exe"
    "$sign" "$stage/$exe.exe"
done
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

nsis_sign=()
[[ -n ${VARIMESH_SIGN_PKCS12:-} ]] && nsis_sign=(-DSIGN_COMMAND="\"$sign\" \"%1\"")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/varimesh-setup.exe" \
    "${nsis_sign[@]}" "$source/windows/varimesh.nsi"

# Windows Installer versions are numbers: 1.06 is 1.6.0 (windows/varimesh.wxs
# names 1.06 in the package's description).
IFS=. read -r major minor <<<"$version"
msi_version="$((10#$major)).$((10#$minor)).0"
# wixl looks the files up relative to the current directory.
(cd "$build" && wixl -a x64 -D Version="$msi_version" -D DisplayVersion="$version" \
    -D Stage=installer \
    -o "$build/varimesh.msi" "$source/windows/varimesh.wxs")
"$sign" "$build/varimesh.msi"
