#!/usr/bin/env bash
# Regenerates the XPM artwork in images/ (banner, window icon) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../images"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

to_xpm() {  # to_xpm SOURCE.png NAME COLOURS
    convert "$1" -depth 8 -colors "$3" "xpm:-" |
        sed -E -e "s/^static (const )?char \\*[^[]*\\[\\] = \\{/static const char *$2_xpm[] = {/" > "$2.xpm"
}

mesh='stroke #2f6fb3 stroke-width 2 line 14,30 34,12 line 34,12 56,26 line 56,26 40,44 line 40,44 14,30 line 34,12 40,44 line 56,26 80,14 line 80,14 86,38 line 86,38 56,26
      fill #f39c12 stroke #1d4f86 stroke-width 1.5 circle 14,30 18,30 circle 34,12 38,12 circle 56,26 61,26 circle 40,44 44,44 circle 80,14 84,14 circle 86,38 90,38'
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
convert -size 100x65 xc:white -draw "$mesh" -font "$font" -pointsize 13 -fill '#1d4f86' \
    -annotate +14+61 'Varimesh' "$tmp/banner.png"
to_xpm "$tmp/banner.png" banner 64
convert -size 100x65 xc:white -draw "$mesh" -crop 80x52+10+0 +repage -resize 32x32 \
    -background white -gravity center -extent 32x32 "$tmp/icon.png"
to_xpm "$tmp/icon.png" app_icon 32
convert -size 100x65 xc:white -draw "$mesh" -crop 80x52+10+0 +repage -resize 64x64 \
    -background white -gravity center -extent 64x64 varimesh.png
