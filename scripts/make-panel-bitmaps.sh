#!/usr/bin/env bash
# Draws the motor and sensor panel's indicator and connection pictures
# (resources/TulmoToolII/panel/*.bmp, 24-bit BMP) with ImageMagick. The
# files are kept in the repository; run this only to change the art.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/resources/TulmoToolII/panel
mkdir -p "$out"
draw() { # <file> <width> <background> <text>
  convert -size "$2x20" "xc:$3" -font DejaVu-Sans -fill white -gravity center -pointsize 10 \
          -annotate 0 "$4" -type TrueColor "BMP3:$out/$1.bmp"
}
on='#1f9e3a' off='#8c8c8c'
draw start_on 64 "$on" Start;      draw start_off 64 "$off" Start
draw cover_on 64 "$on" Cover;      draw cover_off 64 "$off" Cover
draw door_on 64 "$on" Door;        draw door_off 64 "$off" Door
draw regist_on 64 "$on" Regist;    draw regist_off 64 "$off" Regist
draw feed_on 64 "$on" Feed;        draw feed_off 64 "$off" Feed
draw power_on 64 "$on" Power;      draw power_off 64 "$off" Power
draw cardregi_on 64 "$on" "Card Regi"; draw cardregi_off 64 "$off" "Card Regi"
draw card_on 64 "$on" Card;        draw card_off 64 "$off" Card
draw autostart_on 90 '#2b6cc4' "Auto Start On"
draw autostart_off 90 '#2b6cc4' "Auto Start Off"
draw nonconnect 90 '#c43b2b' "Non Connect"
