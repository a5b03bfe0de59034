# Sourced by the Wine scripts: where Debian's wine64 package puts its
# launcher (not on PATH) and the environment every Wine run uses.
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
[[ -x $WINE ]] || WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
# No Mono or Gecko download prompts (nothing here needs .NET or HTML), no
# debug chatter, and no Wine menu entries written into the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
