#!/usr/bin/env bash
# Runs ctest in the current build folder against $WINEPREFIX, on $DISPLAY.
# One wineserver serves the whole run; wine's own background processes are
# started first with no pipes of ours, otherwise every test would wait for
# them to close its output.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
# Our stand-ins win over wine's own sti and wnaspi32 (a stub, and one that
# reaches the machine's real SCSI devices).
export WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# A fixed address-space layout, as for every test (see wine-test.sh).
norandom=$(setarch -R true 2>/dev/null && echo "setarch -R" || true)
$norandom wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
