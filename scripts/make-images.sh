#!/usr/bin/env bash
# Regenerates the XPM artwork in images/ (banner, window icon) with ImageMagick.
# The banner, the list symbols and the tree icons come at 1x, 1.5x (NAME_15)
# and 2x (NAME_20), each drawn for its size, so a scaled screen gets sharp ones.
set -euo pipefail
cd "$(dirname "$0")/../images"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

to_xpm() {  # to_xpm SOURCE.png NAME COLOURS
    convert "$1" -depth 8 -colors "$3" "xpm:-" |
        sed -E -e "s/^static (const )?char \\*[^[]*\\[\\] = \\{/static const char *$2_xpm[] = {/" > "$2.xpm"
}

# The mesh of the logo on a 100x65 canvas (windows/make-icon.sh draws the
# Windows icon from it too).
mesh=$(cat mesh.mvg)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
banner() {  # banner SCALE SUFFIX
    local w h
    w=$(awk "BEGIN { printf \"%d\", 100 * $1 + 0.5 }")
    h=$(awk "BEGIN { printf \"%d\", 65 * $1 + 0.5 }")
    convert -size "${w}x${h}" xc:white -draw "scale $1,$1 $mesh" -font "$font" \
        -pointsize "$(awk "BEGIN { print 13 * $1 }")" -fill '#1d4f86' \
        -annotate "+$(awk "BEGIN { print 14 * $1 }")+$(awk "BEGIN { print 61 * $1 }")" 'Varimesh' \
        "$tmp/banner$2.png"
    to_xpm "$tmp/banner$2.png" "banner$2" 64
}
banner 1 ""
banner 1.5 _15
banner 2 _20
convert -size 100x65 xc:white -draw "$mesh" -crop 80x52+10+0 +repage -resize 32x32 \
    -background white -gravity center -extent 32x32 "$tmp/icon.png"
to_xpm "$tmp/icon.png" app_icon 32
convert -size 100x65 xc:white -draw "$mesh" -crop 80x52+10+0 +repage -resize 64x64 \
    -background white -gravity center -extent 64x64 varimesh.png

# ---------------------------------------------------------------------------
# Device list symbols (29x29, on the list's sand colour) and the status lamps
# of the Device Options page (45x44, on white). Drawn 8 times larger and
# scaled down so the edges are smooth; the corners outside the round shape
# become transparent (the XPM's mask).
sand='rgb(195,195,160)'
pen='fill none stroke white stroke-width 26 stroke-linecap round stroke-linejoin round'
symbol() {  # symbol NAME FILL RIM MARK: at 29, 44 (_15) and 58 (_20) pixels
    local entry size suffix last
    for entry in 29: 44:_15 58:_20; do
        size=${entry%%:*} suffix=${entry#*:} last=$((size - 1))
        convert -size 232x232 xc:"$sand" \
            -draw "fill $3 stroke none circle 116,116 116,12" \
            -draw "fill $2 circle 116,116 116,28" \
            -draw "fill rgba(255,255,255,0.30) ellipse 116,70 62,32 0,360" \
            -draw "$4" -filter Lanczos -resize "${size}x${size}" \
            -alpha set -fuzz 22% -fill none -draw "color 0,0 floodfill" \
            -draw "color $last,0 floodfill" -draw "color 0,$last floodfill" \
            -draw "color $last,$last floodfill" "$tmp/$1$suffix.png"
        to_xpm "$tmp/$1$suffix.png" "$1$suffix" 64
    done
}
symbol status_ok '#a6cc26' '#5a7a0c' "$pen polyline 68,120 102,154 164,84"
symbol status_absent '#b4b4ae' '#7c7c76' "$pen line 72,120 160,120"
symbol status_failed '#f28a18' '#a65200' "$pen line 80,84 152,156 line 152,84 80,156"
symbol status_on '#2cb34a' '#137a2a' "$pen path 'M 86,84 A 52,52 0 1 0 146,84' line 116,64 116,120"

pen='fill none stroke white stroke-width 36 stroke-linecap round stroke-linejoin round'
# Each lamp also at 1.5 and 2 times the size, for screens with a larger scale.
lamp() {  # lamp NAME FILL RIM MARK
    local size suffix w h
    for size in 45x44: 68x66:_15x 90x88:_2x; do
        suffix=${size#*:}; size=${size%:*}; w=${size%x*}; h=${size#*x}
        convert -size 360x352 xc:white \
            -draw "fill rgba(0,0,0,0.18) stroke none circle 184,184 184,26" \
            -draw "fill $3 circle 180,176 180,20" \
            -draw "fill $2 circle 180,176 180,40" \
            -draw "fill rgba(255,255,255,0.35) ellipse 180,104 96,46 0,360" \
            -draw "$4" -filter Lanczos -resize "${size}!" \
            -alpha set -fuzz 2% -fill none -draw "color 0,0 floodfill" \
            -draw "color $((w - 1)),0 floodfill" -draw "color 0,$((h - 1)) floodfill" \
            -draw "color $((w - 1)),$((h - 1)) floodfill" "$tmp/$1$suffix.png"
        to_xpm "$tmp/$1$suffix.png" "$1$suffix" 64
    done
}
lamp lamp_good '#33b54a' '#17772a' "$pen polyline 108,182 156,230 254,128"
lamp lamp_bad '#ec4a1c' '#9c2a08' "$pen line 124,120 236,232 line 236,120 124,232"
lamp lamp_unknown '#a9a9a9' '#6e6e6e' \
    "font '$font' font-size 240 fill #ffd320 stroke #8a6d00 stroke-width 6 gravity center text 0,10 '?'"

# ---------------------------------------------------------------------------
# File tree icons: a blue sheet of paper with text lines (32x32) and a yellow
# folder (16x14); their marked forms show a name the device's 8.3 programs
# cannot open: the sheet's lower left half red, a red corner on the folder.
# The tree scales them to 16x16; the outside is transparent.
sheet='fill #eaf2fd stroke #1f5fa8 stroke-width 2 path "M 5,2 L 21,2 L 28,9 L 28,30 L 5,30 Z"
       fill #b9d3f5 stroke #1f5fa8 stroke-width 1.5 path "M 21,2 L 21,9 L 28,9"
       stroke #3b7dd8 stroke-width 2 line 9,13 24,13 line 9,17 24,17 line 9,21 24,21 line 9,25 20,25'
red_half='fill #e02020 stroke #1f5fa8 stroke-width 2 path "M 5,2 L 28,30 L 5,30 Z"'
folder='fill #e0a800 stroke #8a6100 stroke-width 1 path "M 0.5,1.5 L 5.5,1.5 L 7.5,3.5 L 14.5,3.5 L 14.5,12.5 L 0.5,12.5 Z"
        fill #ffd84a stroke #8a6100 stroke-width 1 path "M 0.5,4.5 L 15.5,4.5 L 15.5,13.5 L 0.5,13.5 Z"'
red_corner='fill #e02020 stroke #8a6100 stroke-width 1 path "M 7.5,4.5 L 15.5,4.5 L 15.5,12.5 Z"'
convert -size 32x32 xc:none -draw "$sheet" "$tmp/tree_file.png"
convert -size 32x32 xc:none -draw "$sheet" -draw "$red_half" "$tmp/tree_file_marked.png"
convert -size 16x14 xc:none -draw "$folder" "$tmp/tree_folder.png"
convert -size 16x14 xc:none -draw "$folder" -draw "$red_corner" "$tmp/tree_folder_marked.png"
for icon in tree_file tree_file_marked tree_folder tree_folder_marked; do
    to_xpm "$tmp/$icon.png" "$icon" 32
done
# The same at 24 x 24 (1.5x) and 32 x 32 (2x): the sheet scaled from its
# drawing, the folder drawn again at the larger size (padded to a square).
for entry in 24:_15:1.5 32:_20:2; do
    IFS=: read -r size suffix scale <<<"$entry"
    for icon in tree_file tree_file_marked; do
        convert "$tmp/$icon.png" -filter Lanczos -resize "${size}x${size}" "$tmp/$icon$suffix.png"
    done
    convert -size "${size}x${size}" xc:none -draw "translate 0,$scale scale $scale,$scale $folder" \
        "$tmp/tree_folder$suffix.png"
    convert -size "${size}x${size}" xc:none \
        -draw "translate 0,$scale scale $scale,$scale $folder" \
        -draw "translate 0,$scale scale $scale,$scale $red_corner" "$tmp/tree_folder_marked$suffix.png"
    for icon in tree_file tree_file_marked tree_folder tree_folder_marked; do
        to_xpm "$tmp/$icon$suffix.png" "$icon$suffix" 32
    done
done
