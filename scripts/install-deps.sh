#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
set -euo pipefail
pkgs=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
      binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
      wine wine64 xvfb xauth googletest srecord locales
      imagemagick  # run-tool.sh's screenshot without a display
      libtiff-tools  # tiffinfo, tiffdump: tests read the TIFF files back
      # wine's own faces (MS Sans Serif, Tahoma, Marlett for the title-bar
      # buttons): only recommended by wine, so --no-install-recommends drops
      # them; and a Japanese face that prepare-prefix.sh stands in for the
      # ones the Japanese screens name.
      fonts-wine fonts-ipafont-gothic
      x11-utils)  # xwininfo: a test looks for the tool's window on its display
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Tests of the tool's Japanese texts run wine under a Japanese locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "ja_JP.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
