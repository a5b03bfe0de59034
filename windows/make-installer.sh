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

# The manual (the target "manual"): its style sheet and each language's
# pages and pictures, into manual\ beside the program. The installers list
# its files one by one, so that they remove exactly what they put there:
# NSIS through two generated include files, the MSI through a generated
# fragment (msitools' wixl-heat).
mkdir -p "$stage/manual"
cp "$build/manual/manual.css" "$stage/manual/"
for pages in "$build"/manual/*/index.html; do
    cp -r "$(dirname "$pages")" "$stage/manual/"
done
manual_files=$(cd "$stage" && find manual -type f | LC_ALL=C sort)
{
    for dir in $(cd "$stage" && find manual -type d | LC_ALL=C sort); do
        echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""
        for f in $(cd "$stage" && find "$dir" -maxdepth 1 -type f | LC_ALL=C sort); do
            echo "File \"\${STAGE}\\${f//\//\\}\""
        done
    done
    echo "SetOutPath \"\$INSTDIR\""
} > "$build/manual-install.nsh"
{
    for f in $manual_files; do echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done
    for dir in $(cd "$stage" && find manual -type d | LC_ALL=C sort -r); do
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
} > "$build/manual-uninstall.nsh"
# Components of 64-bit files, as those of varimesh.wxs (wixl fills in each
# "*" GUID).
echo "$manual_files" |
    wixl-heat --directory-ref INSTALLDIR --component-group Manual --var var.Stage -p "" |
    sed 's/Guid="\*"/Guid="*" Win64="yes"/' > "$build/manual.wxs"

nsis_sign=()
[[ -n ${VARIMESH_SIGN_PKCS12:-} ]] && nsis_sign=(-DSIGN_COMMAND="\"$sign\" \"%1\"")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/varimesh-setup.exe" \
    -DMANUAL_INSTALL="$build/manual-install.nsh" -DMANUAL_UNINSTALL="$build/manual-uninstall.nsh" \
    "${nsis_sign[@]}" "$source/windows/varimesh.nsi"

# Windows Installer versions are numbers: 1.06 is 1.6.0 (windows/varimesh.wxs
# names 1.06 in the package's description).
IFS=. read -r major minor <<<"$version"
msi_version="$((10#$major)).$((10#$minor)).0"
# wixl looks the files up relative to the current directory.
(cd "$build" && wixl -a x64 -D Version="$msi_version" -D DisplayVersion="$version" \
    -D Stage=installer \
    -o "$build/varimesh.msi" "$source/windows/varimesh.wxs" "$build/manual.wxs")
"$sign" "$build/varimesh.msi"
