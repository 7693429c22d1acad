#!/usr/bin/env bash
# Speed figures of the emulated scanner (tests/bench/EmuBench.cpp), then
# whether the state survives a restart of every wine process, then the
# image figures (scripts/bench-image.sh), then the job pipes
# (tests/plugin/PipeBench.cpp). Every figure is taken in pairs with its
# anchor, the two halves of a pair back to back and many pairs in turns, so
# that load moves both halves alike; a goal is the median of the pairs'
# ratios. Prints one line per goal with that median, the spread of the
# ratios and "holds" or "does not hold"; exits non-zero when one does not
# hold, and when the job pipes' control server (one client at a time, a
# pause after each) passes the pipes' goal. TX_BENCH_GOAL_SCALE=0.1 makes
# every goal ten times stricter (to see a failure fail the script). Not part
# of the test run: a noisy figure never fails a build.
#   scripts/bench.sh [rounds of the emulated scanner's figures]      (default 7)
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
  echo "goal: state kept across wineserver -k (counter page, flash page, log)          does not hold"
  status=1
fi

# The image figures (images, writers, scan reading) in the same prefix.
TX_BENCH_PREFIX_READY=1 bash "$root/scripts/bench-image.sh" || status=1

# --- job pipes (tests/plugin/PipeBench.cpp): one client's round trip while
# every other instance is held by a client in the middle of a slow code,
# against the same client alone, in pairs in one process; the control, the
# same server with one instance, must fail the same goal ---
cmake --build "$build" --target pipebench -j "${JOBS:-4}" >/dev/null
wine "$build/tests/plugin/pipebench.exe" || status=1
# --- end of the job pipes block ---

exit $status
