#!/usr/bin/env bash
# Draws the adjustment dialog's picture (resources/TulmoToolII/adjustment/
# adjusting.bmp, 24-bit BMP, white is transparent) with ImageMagick. The file
# is kept in the repository; run this only to change the art.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/resources/TulmoToolII/adjustment
mkdir -p "$out"
convert -size 48x32 xc:white -fill '#2b6cc4' -draw 'roundrectangle 2,8 45,27 4,4' \
        -fill '#f2c230' -draw 'rectangle 6,14 41,20' -fill '#1f9e3a' -draw 'polygon 18,2 30,2 24,8' \
        -type TrueColor "BMP3:$out/adjusting.bmp"
