#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds both trees,
# makes a fresh wine prefix and runs ctest under Xvfb through wine.
#   scripts/run-tests.sh [ctest arguments]
# Every argument goes to ctest (for example -R CString, -E Dialog, -j 2);
# a filter that matches no test fails the run (ctest --no-tests=error)
# instead of passing with nothing run. TX_BUILD_DIR and TX_ARCHES as in
# build.sh; TX_SKIP_DEPS=1 skips the package check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${TX_SKIP_DEPS:-0}" = 1 ] || bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${TX_BUILD_DIR:-$root/build}/x86_64"
export WINEPREFIX="$build/wineprefix"
bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/scripts/ctest-in-wine.sh" "$@"
