#!/usr/bin/env bash
# Image figures, measured side by side in one run and printed as ratios
# with their goals (scripts/bench.sh calls this; it also runs alone):
#   - the threaded scan road (reader, assembler, page collection, join) on a
#     pre-generated 300 dpi A4 grey page against a memcpy of its bytes;
#   - unpacking and averaging 64 lines at 600 dpi colour duplex against a
#     memcpy of the packed bytes;
#   - WriteTiffFile type 48 and SaveBitmapFile type 24 of a 100 MB image
#     against tiffcp copying an uncompressed TIFF of the same pixels;
#   - the light-guide output stage (ratio, sides, smoothing of all twelve
#     entries), its time alone;
#   - the test scan's save (sides split, planes interleaved, BMP) of a
#     full-length 600 dpi colour duplex page, and the raw capture's 16-bit
#     TIFF of such a page, each against tiffcp copying an uncompressed TIFF
#     of the same pixels.
# Needs the x86_64 tree built (image_bench) and wine; TX_BUILD_DIR as in
# build.sh. Not part of the test run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TX_BUILD_DIR:-$root/build}/x86_64"
bench="$build/tests/imagebench/image_bench.exe"
if [ ! -f "$bench" ]; then
  cmake --build "$build" --target image_bench -j "${JOBS:-4}" >/dev/null
fi
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all
work=$(mktemp -d /tmp/tx-bench-image.XXXXXX)
trap 'rm -rf "$work"' EXIT
winwork="Z:${work//\//\\}"
figures=$(wine "$bench" "$winwork")

value() { printf '%s\n' "$figures" | awk -v k="$1" '$1 == k { print $2 }'; }
now_ms() { date +%s%N | awk '{ printf "%.3f", $1 / 1000000 }'; }
# Best of three host copies of an uncompressed TIFF.
tiffcp_ms() {
  local best="" t0 t1 t
  for _ in 1 2 3; do
    t0=$(now_ms); tiffcp -c none "$1" "$work/copy.tif"; t1=$(now_ms)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  rm -f "$work/copy.tif"
  echo "$best"
}
tiff48_ref=$(tiffcp_ms "$work/bench48.tif")
bmp24_ref=$(tiffcp_ms "$work/bench24.tif")
scansave_ref=$(tiffcp_ms "$work/scanpage.tif")
rawtiff_ref=$(tiffcp_ms "$work/rawpage.tif")

line() {  # name, measured ms, reference ms, reference name, goal
  awk -v n="$1" -v m="$2" -v r="$3" -v rn="$4" -v g="$5" 'BEGIN {
    ratio = (r > 0) ? m / r : 0
    printf "%-44s %9.2f ms vs %-16s %9.2f ms  ratio %6.2f  goal <= %sx: %s\n",
      n, m, rn, r, ratio, g, (ratio <= g ? "holds" : "does not hold") }'
}
line "threaded road, 300 dpi A4 grey page" "$(value threaded_ms)" "$(value threaded_copy_ms)" "memcpy" 10
line "unpack+average 64 lines, 600 dpi colour duplex" "$(value unpack_ms)" "$(value unpack_copy_ms)" "memcpy" 15
line "WriteTiffFile type 48, 100 MB" "$(value tiff48_ms)" "$tiff48_ref" "tiffcp" 2
line "SaveBitmapFile type 24, 100 MB" "$(value bmp24_ms)" "$bmp24_ref" "tiffcp" 2
line "test-scan save, 600 dpi colour duplex page" "$(value scansave_ms)" "$scansave_ref" "tiffcp" 2.5
line "raw capture TIFF, 600 dpi colour duplex page" "$(value rawtiff_ms)" "$rawtiff_ref" "tiffcp" 2
awk -v m="$(value lightguide_ms)" 'BEGIN { printf "%-44s %9.2f ms\n", "light-guide output stage, 12 entries", m }'
