#!/usr/bin/env bash
# Image figures (tests/imagebench/ImageBench.cpp), each taken in pairs with
# an anchor, in turns in one process, printed as medians with their spread
# and one line per goal with the median of the pairs' ratios:
#   - the raw capture of a full-length 600 dpi colour duplex page, in a
#     process of its own: the peak of its working set and of its commit as
#     the system counts them (GetProcessMemoryInfo) against the packed page;
#   - the threaded scan of an A4 600 dpi colour duplex page (the real
#     reader, assembler and page collection over the emulated scanner)
#     against the same device READs while a second thread lands a page of
#     that size in fresh memory, the least that delivers the page (the
#     READs alone shown beside them);
#   - unpacking and averaging 64 lines at 600 dpi colour duplex against a
#     memcpy of the packed bytes;
#   - the writers as the product calls them: the raw capture's TIFF made
#     line by line from the packed page (its BMP shown beside it, not a
#     goal), the test scan's save of a full-length 600 dpi colour duplex
#     page, SaveBitmapFile of 100 MB; each against a native write
#     (CreateFile, WriteFile) of the very bytes of the file it wrote, over
#     a file of the same size as the writer writes over its own (both
#     truncate it), and failing its goal when it fails;
#   - the light-guide output stage, its time alone.
# Every goal line ends in "holds" or "does not hold"; exits non-zero when
# one does not hold. TX_BENCH_GOAL_SCALE=0.1 makes every goal ten times
# stricter (to see a failure fail the script).
#   scripts/bench-image.sh [pairs per figure]      (default 9)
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
wine "$bench" "$winwork" memory || status=$?
rc=0
wine "$bench" "$winwork" "${1:-9}" || rc=$?
[ "$rc" -gt "$status" ] && status=$rc
if [ "$status" -ne 0 ]; then
  echo "bench-image: a goal does not hold or a figure could not be taken (exit $status)"
fi
exit "$status"
