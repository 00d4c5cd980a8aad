#!/usr/bin/env bash
# Draws the program's icon (a stack of pages turning into a PDF) at the four sizes the window
# and the desktop use. Run by hand when the design changes; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")/../resources"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

convert -size 256x256 xc:none \
    -stroke '#5f6b7a' -strokewidth 6 -fill '#e8edf3' -draw 'roundrectangle 70,18 214,196 12,12' \
    -fill white -draw 'roundrectangle 42,44 186,222 12,12' \
    -stroke '#9aa6b4' -strokewidth 8 \
    -draw 'line 68,84 160,84' -draw 'line 68,112 160,112' -draw 'line 68,140 130,140' \
    -stroke '#8e1c14' -strokewidth 4 -fill '#d93025' -draw 'roundrectangle 108,150 244,232 18,18' \
    -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 54 -gravity NorthWest \
    -annotate +117+158 'PDF' \
    "$master"

for size in 32 48 128 256; do
    convert "$master" -filter Lanczos -resize ${size}x${size} -strip "brindlewick-${size}.png"
done

# The pointer shown while a row of the job list is dragged: a row between up and down arrows.
convert -size 32x32 xc:none \
    -fill '#1f4e8c' -stroke white -strokewidth 1 \
    -draw 'polygon 16,1 23,8 9,8' -draw 'polygon 16,31 23,24 9,24' \
    -draw 'roundrectangle 3,11 28,20 2,2' \
    -stroke none -fill white -draw 'rectangle 7,15 24,16' \
    drag.ico
