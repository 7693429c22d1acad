#!/usr/bin/env bash
# prepare-prefix.sh <prefix-dir> <x86_64-build-dir>
# Makes a fresh wine prefix and installs the emulated scanner's stand-in
# DLLs into its system folder, where the tool loads them from by full path.
set -euo pipefail
prefix=$1
build=$2
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fixed address-space layout, as for every test (see wine-test.sh).
norandom=$(setarch -R true 2>/dev/null && echo "setarch -R" || true)
$norandom wineboot -i >/dev/null 2>&1
# Unmanaged top-level windows: the test display has no window manager, and
# wine would wait 2 s for one each time a dialog or message box is hidden.
$norandom wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
sys="$prefix/drive_c/windows/system32"
for dll in $(find "$build/emulator" -maxdepth 3 -name '*.dll' 2>/dev/null); do
  cp -f "$dll" "$sys/"
done
