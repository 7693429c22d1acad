#!/usr/bin/env bash
# Runs ctest in the current build folder against $WINEPREFIX, on $DISPLAY.
# One wineserver serves the whole run; wine's own background processes are
# started first with no pipes of ours, otherwise every test would wait for
# them to close its output.
# Dialog tests run in TX_UI_SLOTS slots of their own (a display and a copy
# of the prefix each, scripts/ui-slots.sh); one unless set, so they run one
# at a time. More slots run them side by side; under load some dialog tests
# have not yet shown their windows in time there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
# Our stand-ins win over wine's own sti and wnaspi32 (a stub, and one that
# reaches the machine's real SCSI devices).
export WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="
# A fixed address-space layout, as for every test (see wine-test.sh).
norandom=$(setarch -R true 2>/dev/null && echo "setarch -R" || true)
jobs=${JOBS:-$(nproc)}
. "$here/ui-slots.sh"
export TX_UI_SLOT_DIR="$PWD/uislots"
trap 'ui_slots_stop; wineserver -k 2>/dev/null || true' EXIT
ui_slots_start "${TX_UI_SLOTS:-1}" "$TX_UI_SLOT_DIR" "$TX_UI_SLOT_DIR/resources.json"
wineserver -p
$norandom wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --output-on-failure -j "$jobs" --resource-spec-file "$TX_UI_SLOT_DIR/resources.json" "$@"
