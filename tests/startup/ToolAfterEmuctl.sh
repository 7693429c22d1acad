#!/usr/bin/env bash
# ToolAfterEmuctl.sh <emuctl.exe> <TulmoToolII.exe>
# A person at the bench runs emuctl from a terminal without a display, then
# starts the tool: emuctl begins the wine session, and the tool, started on
# a display at once, joins it. That session must not set up a desktop (one
# without a display has no driver), and the tool must show its first window
# (the password dialog: no access code is set) instead of ending at once.
# Works on a prefix of its own, copied from the one kept before the run
# (other tests write the shared one while this runs), with a wine server and
# a display of its own; run from the x86_64 build folder (ui-slots.sh takes
# the stand-ins from ./emulator).
set -euo pipefail
emuctl=$1
tool=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tx-afteremuctl.XXXXXX")
xvfb=
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -ra norandom <<<"${TX_NORANDOM:-}"
export WINEDEBUG=-all

. "$root/scripts/ui-slots.sh"
prepared_prefix_copy "$work/prefix"
export WINEPREFIX=$work/prefix
mkdir "$work/bin"
cp "$tool" "$work/bin/TulmoToolII.exe"
# No code of an earlier test in the copied profile; then the session ends, so
# that emuctl begins the next one.
(unset DISPLAY; "${norandom[@]}" wine reg delete 'HKCU\Software\Tarvo Electronics Inc.' /f >/dev/null 2>&1 || true)
wineserver -w

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "the display did not start"; exit 1; }
  sleep 0.1
done
display=:$(cat "$work/display")

# The session emuctl begins sets up no desktop, which, without a display,
# would have no driver: no process of it starts explorer.exe. (Whether a
# tool started at once meets that desktop is a race; this is what loses it.)
(unset DISPLAY; WINEDEBUG=+process "${norandom[@]}" wine "$emuctl" show >/dev/null 2>"$work/session.trace")
wineserver -w
if grep -i 'explorer\.exe' "$work/session.trace"; then
  echo "the wine session emuctl began started a desktop without a display"
  exit 1
fi

(unset DISPLAY; "${norandom[@]}" wine "$emuctl" show >/dev/null)
cd "$work/bin"
DISPLAY=$display "${norandom[@]}" wine TulmoToolII.exe >"$work/tool.out" 2>&1 &
tool_pid=$!
until xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"Password"'; do
  if ! kill -0 "$tool_pid" 2>/dev/null; then
    rc=0
    wait "$tool_pid" || rc=$?
    echo "the tool ended (exit code $rc) without showing a window:"
    cat "$work/tool.out"
    exit 1
  fi
  sleep 0.2
done
echo "the tool shows its password dialog"
