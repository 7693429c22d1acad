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
# The Japanese screens (code page 932) name faces that only Windows has:
# their dialogs and wine's own title bars ask for MS UI Gothic, others for
# MS (P)Gothic under their English or Japanese names. IPA Gothic (Debian's
# fonts-ipafont-gothic) stands in for them, the proportional face for the
# proportional ones. FontSubstitutes serves the programs that look a face up
# by name; wine's Replacements make the names real faces, so that a
# substitute that leads to one of them (MS Shell Dlg -> MS UI Gothic under
# code page 932) ends at a face that has Japanese glyphs.
fonts_reg=$prefix/japanese-fonts.reg
{
  echo 'Windows Registry Editor Version 5.00'
  for key in 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
             'HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements'; do
    echo
    echo "[$key]"
    echo '"MS UI Gothic"="IPAPGothic"'
    echo '"MS PGothic"="IPAPGothic"'
    echo '"ＭＳ Ｐゴシック"="IPAPGothic"'
    echo '"MS Gothic"="IPAGothic"'
    echo '"ＭＳ ゴシック"="IPAGothic"'
  done
} | iconv -f UTF-8 -t UTF-16 >"$fonts_reg"
$norandom wine regedit /S "$fonts_reg" >/dev/null 2>&1
rm -f "$fonts_reg"
wineserver -w
sys="$prefix/drive_c/windows/system32"
for dll in $(find "$build/emulator" -maxdepth 3 -name '*.dll' 2>/dev/null); do
  cp -f "$dll" "$sys/"
done
