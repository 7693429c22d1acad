#!/usr/bin/env bash
# Runs ctest in the current build folder against $WINEPREFIX, on $DISPLAY.
# One wineserver serves the whole run; wine's own background processes are
# started first with no pipes of ours, otherwise every test would wait for
# them to close its output.
# Dialog tests run in TX_UI_SLOTS slots of their own (a display and a copy
# of the prefix each, scripts/ui-slots.sh), side by side. Unless set, one
# slot for every two cores: a dialog test keeps a test program, its scanner
# worker and the slot's wine server and display busy at once, and a machine
# of two cores runs them one at a time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
# Our stand-ins win over wine's own sti and wnaspi32 (a stub, and one that
# reaches the machine's real SCSI devices).
export WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="
# A fixed address-space layout, as for every test (see wine-test.sh).
norandom=$(setarch -R true 2>/dev/null && echo "setarch -R" || true)
# What each test's wine-test.sh would otherwise work out for itself: the
# layout, the loader Debian's wine script ends in (it tries the same two),
# and a private folder for the tests' output files.
export TX_NORANDOM=$norandom
for loader in /usr/lib/wine/wine /usr/lib/wine/wine64; do
  if [ -x "$loader" ]; then
    export TX_WINE_LOADER=$loader
    break
  fi
done
TX_TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tx-ctest.XXXXXX")
export TX_TEST_TMP
jobs=${JOBS:-$(nproc)}
. "$here/ui-slots.sh"
export TX_UI_SLOT_DIR="$PWD/uislots"
trap 'ui_slots_stop; wineserver -k 2>/dev/null || true; rm -rf "$TX_TEST_TMP"' EXIT
slots=${TX_UI_SLOTS:-$((jobs / 2))}
[ "$slots" -ge 1 ] || slots=1
ui_slots_start "$slots" "$TX_UI_SLOT_DIR" "$TX_UI_SLOT_DIR/resources.json"
wineserver -p
$norandom wine cmd /c exit </dev/null >/dev/null 2>&1 || true
desktop_anchor_start "$TX_UI_SLOT_DIR/desktop-ready"
# A filter that matches no test is a mistake, not a pass.
ctest --output-on-failure --no-tests=error -j "$jobs" --resource-spec-file "$TX_UI_SLOT_DIR/resources.json" "$@"
