#!/usr/bin/env bash
# Draws the Windows icon (16 to 256 px) from the logo's mesh:
#   make-icon.sh images/mesh.mvg OUTPUT.ico
# Each size is drawn from the vector mesh at ten times the scale and reduced,
# so the 256 px image Explorer and a 150 % task bar use is as sharp as the
# 16 px one (the 64 px PNG of the Linux desktop would blur when enlarged).
set -euo pipefail
mesh=$(cat "$1")
out=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
convert -size 1000x650 xc:white -draw "scale 10,10 $mesh" -crop 800x520+100+0 +repage \
    "$tmp/mesh.png"
sizes=(256 128 64 48 40 32 24 20 16)
images=()
for s in "${sizes[@]}"; do
    convert "$tmp/mesh.png" -filter Lanczos -resize "${s}x${s}" -background white \
        -gravity center -extent "${s}x${s}" -depth 8 "$tmp/$s.png"
    images+=("$tmp/$s.png")
done
# The 256 px image is kept PNG-compressed inside the .ico, as Windows expects.
convert "${images[@]}" "$out"
