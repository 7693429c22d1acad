#!/usr/bin/env bash
# prepare-prefix.sh [--keep] <prefix-dir> <x86_64-build-dir>
# Makes a fresh wine prefix and installs the emulated scanner's stand-in
# DLLs into its system folder, where the tool loads them from by full path.
# --keep: a prefix that is there stays, with the emulated scanner's state in
# it; the steps below only bring it up to date.
set -euo pipefail
keep=0
if [ "${1:-}" = --keep ]; then
  keep=1
  shift
fi
prefix=$1
build=$2
kept=0
if [ "$keep" = 1 ] && [ -f "$prefix/system.reg" ]; then
  kept=1
else
  rm -rf "$prefix"
fi
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fixed address-space layout, as for every test (see wine-test.sh).
norandom=$(setarch -R true 2>/dev/null && echo "setarch -R" || true)
# A kept prefix is brought up to date by wine itself at its first start.
[ "$kept" = 1 ] || $norandom wineboot -i >/dev/null 2>&1
# Unmanaged top-level windows: the test display has no window manager, and
# wine would wait 2 s for one each time a dialog or message box is hidden.
$norandom wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# No menu entries or file associations of wine's own (winemenubuilder): the
# one every wine session starts with sets up the session's desktop, and when
# that session began without a display (emuctl from a second terminal), a
# tool started into it within the next seconds finds no display driver and
# ends at once.
$norandom wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null 2>&1
wineserver -w
sys="$prefix/drive_c/windows/system32"
for dll in $(find "$build/emulator" -maxdepth 3 -name '*.dll' 2>/dev/null); do
  cp -f "$dll" "$sys/"
done
