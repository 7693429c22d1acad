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
# Wine's own faces (Tahoma, Marlett of the title-bar buttons) come with
# Debian's fonts-wine, in a folder this wine never searches (it looks beside
# its data folder): the prefix's Fonts folder, which it does search, gets a
# copy of the outline faces. The bitmap ones stay out: their MS Sans Serif
# has no Japanese glyphs, and under code page 932 it would take the place of
# the face that has them, leaving the Japanese dialogs in boxes.
wine_fonts=/usr/share/wine/fonts
if [ -d "$wine_fonts" ]; then
  cp -f "$wine_fonts"/*.ttf "$prefix/drive_c/windows/Fonts/"
fi
# The Japanese screens (code page 932) name faces that only Windows has:
# their dialogs and wine's own title bars ask for MS UI Gothic, others for
# MS (P)Gothic under their English or Japanese names. IPA Gothic (Debian's
# fonts-ipafont-gothic) stands in for them, the proportional face for the
# proportional ones. FontSubstitutes serves the programs that look a face up
# by name; wine's Replacements make the names real faces, so that a
# substitute that leads to one of them (MS Shell Dlg -> MS UI Gothic under
# code page 932) ends at a face that has Japanese glyphs. The dialogs'
# MS Sans Serif links to the same face for the characters it lacks, as
# Windows links its faces to MS UI Gothic.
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
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
  # A list of one "file,face" entry: "ipagp.ttf,IPAPGothic".
  echo '"MS Sans Serif"=hex(7):69,00,70,00,61,00,67,00,70,00,2e,00,74,00,74,00,66,00,2c,00,49,00,50,00,41,00,50,00,47,00,6f,00,74,00,68,00,69,00,63,00,00,00,00,00'
} | iconv -f UTF-8 -t UTF-16 >"$fonts_reg"
$norandom wine regedit /S "$fonts_reg" >/dev/null 2>&1
rm -f "$fonts_reg"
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
