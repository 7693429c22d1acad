#!/usr/bin/env bash
# Runs the whole test suite as run-tests.sh does, but squeezed: every test
# process on two cores only (taskset -c 0,1, or TX_LOAD_CORES) with a CPU
# hog busy on each of those cores beside it (TX_LOAD_HOGS per core, default
# one), so that a test that races the clock fails here first. Builds the x86_64 tree first (at full speed);
# arguments go to ctest. Ends with the time the ctest run took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${TX_LOAD_CORES:-0,1}
[ "${TX_SKIP_DEPS:-0}" = 1 ] || bash "$root/scripts/install-deps.sh"
TX_ARCHES=x86_64 bash "$root/scripts/build.sh"
build="${TX_BUILD_DIR:-$root/build}/x86_64"
export WINEPREFIX="$build/wineprefix"
bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"

hogs=()
stop_hogs() {
  for pid in "${hogs[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_hogs EXIT
IFS=, read -ra list <<<"$cores"
for core in "${list[@]}"; do
  for ((h = 0; h < ${TX_LOAD_HOGS:-1}; h++)); do
    taskset -c "$core" bash -c 'while :; do :; done' &
    hogs+=($!)
  done
done

cd "$build"
start=$(date +%s)
rc=0
# As many tests at once as cores (nproc inside the squeeze), not JOBS.
taskset -c "$cores" env -u JOBS xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$root/scripts/ctest-in-wine.sh" "$@" || rc=$?
took=$(($(date +%s) - start))
printf 'load-tests: ctest on cores %s with %d hogs: %s after %dm%02ds\n' \
       "$cores" "${#hogs[@]}" "$([ "$rc" = 0 ] && echo passed || echo "FAILED ($rc)")" \
       $((took / 60)) $((took % 60))
exit "$rc"
