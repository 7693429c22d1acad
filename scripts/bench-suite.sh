#!/usr/bin/env bash
# bench-suite.sh [ctest arguments]: the test suite's time with dialog tests
# side by side (as run-tests.sh runs it: one display-and-prefix slot for
# every two ctest jobs, or TX_UI_SLOTS) against the same suite with one slot, which runs the dialog
# tests one at a time as the old display lock did. Both runs in turn on one
# machine, from one prepared prefix (x86_64 tree, built first). Prints both
# times and their ratio; fails when the side-by-side run takes more than
# 0.75 of the one-slot run, and when either ctest run fails. Arguments go
# to both ctest runs. The goal is what side by side must keep, not what a
# display lock alone would allow: most of the suite's time is wine starting
# its processes, bound by the CPU whichever way the dialog tests run (side
# by side measured 0.56-0.60 of one slot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${TX_SKIP_DEPS:-0}" = 1 ] || bash "$root/scripts/install-deps.sh"
TX_ARCHES=x86_64 bash "$root/scripts/build.sh"
build="${TX_BUILD_DIR:-$root/build}/x86_64"
export WINEPREFIX="$build/wineprefix"
bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"
cd "$build"
# Side by side must take at most this share of the one-slot run
# (TX_BENCH_GOAL_SCALE as in bench.sh: 0.1 makes it fail).
goal=$(awk -v s="${TX_BENCH_GOAL_SCALE:-1}" 'BEGIN { if (s <= 0) s = 1; printf "%.3g", 0.75 * s }')
declare -A took
failed=()
for mode in slots one; do
  start=$(date +%s)
  rc=0
  if [ "$mode" = one ]; then
    TX_UI_SLOTS=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/scripts/ctest-in-wine.sh" "$@" \
      >"$build/bench-suite-$mode.log" 2>&1 || rc=$?
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/scripts/ctest-in-wine.sh" "$@" \
      >"$build/bench-suite-$mode.log" 2>&1 || rc=$?
  fi
  took[$mode]=$(($(date +%s) - start))
  printf 'bench-suite: %-5s %4ds  %s (%s)\n' "$mode" "${took[$mode]}" \
    "$(grep -E 'tests passed|tests failed' "$build/bench-suite-$mode.log" | tail -1)" "bench-suite-$mode.log"
  [ "$rc" = 0 ] || failed+=("$mode (exit $rc)")
done
ratio=$(awk -v a="${took[slots]}" -v b="${took[one]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 1) }')
# A run that failed says nothing of the time the suite takes: a test that
# broke early makes its run short.
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench-suite: side by side / one at a time = $ratio (goal <= $goal): does not hold: a ctest run failed: ${failed[*]}"
  exit 1
fi
if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'; then
  echo "bench-suite: side by side / one at a time = $ratio (goal <= $goal): holds"
else
  echo "bench-suite: side by side / one at a time = $ratio (goal <= $goal): does not hold"
  exit 1
fi
