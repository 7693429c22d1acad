#!/usr/bin/env bash
# Speed figures of the emulated scanner, as ratios of pairs measured side by
# side in one process (tests/bench/EmuBench.cpp), then whether the state
# survives a restart of every wine process, then the image figures
# (scripts/bench-image.sh). Prints one line per goal with its ratio, spread
# and "holds" or "DOES NOT HOLD"; exits non-zero when one does not hold.
# TX_BENCH_GOAL_SCALE=0.1 makes every goal ten times stricter (to see a
# failure fail the script). Not part of the test run: a noisy figure never
# fails a build.
#   scripts/bench.sh [runs per figure]      (default 7)
# TX_BUILD_DIR as in build.sh; JOBS limits the build (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TX_BUILD_DIR:-$root/build}/x86_64"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64.cmake" >/dev/null
cmake --build "$build" --target emubench image_bench emusti emuaspi -j "${JOBS:-4}" >/dev/null

export WINEPREFIX="$build/benchprefix"
bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"
export WINEDEBUG=-all WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="
bench="$build/tests/bench/emubench.exe"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
# One state file for the whole run, in the prefix's own folders.
export TX_EMU_STATE='C:\windows\temp\TxEmuBench.state'
wine "$bench" "${1:-7}" || status=1

# The state written by one process, every wine process ended, read by a new one.
wine "$bench" persist write
wineserver -k
wineserver -w
wineserver -p
if wine "$bench" persist read; then
  echo "goal: state kept across wineserver -k (counter page, flash page, log)          holds"
else
  echo "goal: state kept across wineserver -k (counter page, flash page, log)          DOES NOT HOLD"
  status=1
fi

# The image figures (images, writers, scan reading) in the same prefix.
TX_BENCH_PREFIX_READY=1 bash "$root/scripts/bench-image.sh" "${1:-5}" || status=1

# --- job pipes (tests/plugin/PipeBench.cpp): 64 clients at once against one
# client served alone, in turns in one process ---
cmake --build "$build" --target pipebench -j "${JOBS:-4}" >/dev/null
wine "$build/tests/plugin/pipebench.exe" "${1:-7}" || status=1
# --- end of the job pipes block ---

exit $status
