#!/usr/bin/env bash
# Image figures, each measured in turns with an anchor that does the same
# work, in one process (tests/imagebench/ImageBench.cpp), printed as medians
# with their spread and one line per goal with its ratio:
#   - the threaded scan of an A4 600 dpi colour duplex page (the real
#     reader, assembler and page collection over the emulated scanner)
#     against the same device READs sent alone into one reused block;
#   - the raw capture of a full-length 600 dpi colour duplex page: its peak
#     of heap memory and its largest block against the packed page;
#   - unpacking and averaging 64 lines at 600 dpi colour duplex against a
#     memcpy of the packed bytes;
#   - WriteTiffFile type 48 and SaveBitmapFile type 24 of 100 MB, the test
#     scan's save of a full-length 600 dpi colour duplex page and the raw
#     capture's 16-bit TIFF of such a page, each against a native write
#     (CreateFile, WriteFile) of the very bytes of the file it wrote;
#   - the light-guide output stage, its time alone.
# Exits non-zero when a goal does not hold. TX_BENCH_GOAL_SCALE=0.1 makes
# every goal ten times stricter (to see a failure fail the script).
#   scripts/bench-image.sh [runs per figure]      (default 5)
# TX_BUILD_DIR as in build.sh. Not part of the test run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TX_BUILD_DIR:-$root/build}/x86_64"
bench="$build/tests/imagebench/image_bench.exe"
if [ -z "${TX_BENCH_PREFIX_READY:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >/dev/null
  cmake --build "$build" --target image_bench emusti emuaspi -j "${JOBS:-4}" >/dev/null
  export WINEPREFIX="$build/benchprefix"
  bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"
  export WINEDEBUG=-all WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="
  export TX_EMU_STATE='C:\windows\temp\TxEmuImageBench.state'
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
work=$(mktemp -d /tmp/tx-bench-image.XXXXXX)
trap 'rm -rf "$work"; [ -n "${TX_BENCH_PREFIX_READY:-}" ] || wineserver -k 2>/dev/null || true' EXIT
winwork="Z:${work//\//\\}"
status=0
wine "$bench" "$winwork" "${1:-5}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "bench-image: a goal does not hold or a figure could not be taken (exit $status)"
fi
exit "$status"
