#!/usr/bin/env bash
# Draws the desktop icons from the logo's mesh (images/mesh.mvg, which also
# gives the banner and the Windows icon):
#   make-icons.sh images/mesh.mvg OUTPUT_DIR
# writes OUTPUT_DIR/scalable/varimesh.svg and OUTPUT_DIR/<N>x<N>/varimesh.png
# for the hicolor theme's sizes. The SVG is translated from the mesh's drawing
# commands (lines and circles only), so the artwork has one source; the PNGs
# are rendered from the SVG, each at its own size, so none is a blurred copy.
set -euo pipefail
mvg=$1
out=$2
mkdir -p "$out/scalable"
svg=$out/scalable/varimesh.svg
trap 'rm -f "$svg.tmp"' EXIT

# The mesh's nodes reach from x 10 to 90 and y 8 to 48 of its 100x65 canvas:
# a square view of 92x92 around their centre (50,28), on a white tile with
# rounded corners so that it shows on dark panels too.
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="4 -18 92 92">'
    echo '  <rect x="4.5" y="-17.5" width="91" height="91" rx="14" fill="#ffffff" stroke="#c8d3e0" stroke-width="1"/>'
    awk '
        { for (i = 1; i <= NF; i++) token[++n] = $i }
        function point(text, xy) { return split(text, xy, ",") == 2 }
        END {
            fill = "#000000"; stroke = "none"; width = 1
            for (i = 1; i <= n; i++) {
                t = token[i]
                if (t == "fill") fill = token[++i]
                else if (t == "stroke") stroke = token[++i]
                else if (t == "stroke-width") width = token[++i]
                else if (t == "line" && point(token[i + 1], a) && point(token[i + 2], b)) {
                    i += 2
                    printf "  <line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>\n",
                        a[1], a[2], b[1], b[2], stroke, width
                } else if (t == "circle" && point(token[i + 1], a) && point(token[i + 2], b)) {
                    i += 2
                    r = sqrt((b[1] - a[1]) ^ 2 + (b[2] - a[2]) ^ 2)
                    printf "  <circle cx=\"%s\" cy=\"%s\" r=\"%g\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\"/>\n",
                        a[1], a[2], r, fill, stroke, width
                } else {
                    # A drawing command added to the mesh must be taught here,
                    # or the icons would silently lack it.
                    printf "make-icons.sh: cannot translate \"%s\" of the mesh\n", t > "/dev/stderr"
                    exit 1
                }
            }
        }' "$mvg"
    echo '</svg>'
} > "$svg.tmp"
mv "$svg.tmp" "$svg"

for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$out/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "$out/${size}x${size}/varimesh.png" "$svg"
done
