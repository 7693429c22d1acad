#!/usr/bin/env bash
# run-tool.sh [role] [--key-file] [--screenshot FILE]
# Starts TulmoToolII.exe (the x86_64 build) against the emulated scanner.
#   role          supplier, service, checker, factory, admin or firmloader
#                 (default service); the tool is given an access code of
#                 this role.
#   --key-file    hand the code over in the key file beside the program
#                 instead of the stored setting General/"Key".
#   --screenshot  where the picture goes when there is no display
#                 (default: tulmotool.png in the current folder).
# With $DISPLAY set the tool opens there and the script waits for it to end.
# Without one it runs under Xvfb; after a few seconds the screen is saved to
# the file (ImageMagick's import) and the tool is ended.
# Installs what is missing (TX_SKIP_DEPS=1 skips it), builds (TX_BUILD_DIR
# as in build.sh) and prepares a fresh wine prefix <build>/x86_64/toolprefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
role=service
use_key_file=0
shot=$PWD/tulmotool.png
while [ $# -gt 0 ]; do
  case $1 in
    --key-file) use_key_file=1 ;;
    --screenshot) shift; shot=$(realpath -m "${1:?--screenshot needs a file name}") ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) role=$1 ;;
  esac
  shift
done
case $role in
  supplier|service|checker|factory|admin|firmloader) ;;
  *) echo "unknown role: $role (supplier, service, checker, factory, admin, firmloader)" >&2; exit 2 ;;
esac

[ "${TX_SKIP_DEPS:-0}" = 1 ] || bash "$root/scripts/install-deps.sh"
TX_ARCHES=x86_64 bash "$root/scripts/build.sh"
build="${TX_BUILD_DIR:-$root/build}/x86_64"
tool="$build/servicetool/TulmoToolII.exe"
[ -f "$tool" ] || { echo "no $tool after the build" >&2; exit 1; }

export WINEPREFIX="$build/toolprefix"
bash "$root/scripts/prepare-prefix.sh" "$WINEPREFIX" "$build"
export WINEDEBUG=-all WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml="

# The tool runs from a folder of its own in the prefix, where its key file
# can lie beside it.
bin="$WINEPREFIX/drive_c/TulmoToolII"
mkdir -p "$bin"
cp -f "$tool" "$bin/TulmoToolII.exe"
# emuctl.exe steers the emulated scanner from a second terminal (README).
cp -f "$build/emulator/emuctl/emuctl.exe" "$bin/emuctl.exe"
code="RUN$(echo "$role" | tr '[:lower:]' '[:upper:]')"
wine "$build/servicetool/SetAccessCode.exe" "$role" "$code" >/dev/null
if [ "$use_key_file" = 1 ]; then
  printf '%s\r\n' "$code" > "$bin/TULMOTOOLII.KEY"
else
  wine reg add 'HKCU\Software\Tarvo Electronics Inc.\TulmoII-ServiceTool\K480IITool\General' \
       /v Key /d "$code" /f >/dev/null
fi
echo "role $role, access code $code ($([ "$use_key_file" = 1 ] && echo key file || echo stored setting))"
# The wine processes started above belong to no display; the tool must not
# join them.
wineserver -w

if [ -n "${DISPLAY:-}" ]; then
  cd "$bin" && wine TulmoToolII.exe
  exit $?
fi

command -v import >/dev/null || { echo "no display and no ImageMagick import for a screenshot" >&2; exit 1; }
SHOT="$shot" BIN="$bin" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$BIN"
  wine TulmoToolII.exe & pid=$!
  sleep "${TX_SHOT_DELAY:-8}"
  import -window root "$SHOT"
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
echo "screenshot: $shot"
