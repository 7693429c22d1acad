#!/usr/bin/env bash
# Starts TulmoToolII.exe (the x86_64 build) against the emulated scanner; see
# usage below. Installs what is missing (TX_SKIP_DEPS=1 skips it), builds
# only what the run needs (TX_BUILD_DIR as in build.sh), and keeps the wine
# prefix <build>/x86_64/toolprefix, and with it the scanner's state, from
# one run to the next.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: run-tool.sh [role] [--key-file] [--screenshot FILE] [--fresh] [--no-scanner]
Starts TulmoToolII.exe (the x86_64 build) against the emulated scanner.
  role              supplier, service, checker, factory, admin or firmloader
                    (default service): the tool gets an access code of it
  --key-file        hand the code over in the key file beside the program
                    instead of the stored setting General/"Key"
  --screenshot FILE where the picture goes when there is no display
                    (default: tulmotool.png in the current folder)
  --fresh           a new wine prefix and a scanner fresh from the factory
                    (otherwise both stay as the last run left them)
  --no-scanner      no emulated scanner: wine's own sti.dll and wnaspi32.dll
With $DISPLAY set the tool opens there and the script waits for it to end.
Without one it runs under Xvfb; a few seconds after its first window shows
(TX_SHOT_DELAY, default 5) the screen is saved to FILE and the tool ended.
EOF
}

root=$(cd "$(dirname "$0")/.." && pwd)
role=service
use_key_file=0
fresh=0
scanner=1
shot=$PWD/tulmotool.png
while [ $# -gt 0 ]; do
  case $1 in
    --key-file) use_key_file=1 ;;
    --screenshot) shift; shot=$(realpath -m "${1:?--screenshot needs a file name}") ;;
    --fresh) fresh=1 ;;
    --no-scanner) scanner=0 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    *) role=$1 ;;
  esac
  shift
done
case $role in
  supplier|service|checker|factory|admin|firmloader) ;;
  *) echo "unknown role: $role (supplier, service, checker, factory, admin, firmloader)" >&2; exit 2 ;;
esac

build="${TX_BUILD_DIR:-$root/build}/x86_64"
mkdir -p "$build"
log="$build/run-tool.log"
: >"$log"
echo "run-tool: the full log is $log"

# One line a stage; what the stage prints goes to the log, and when it
# fails, its last lines to the screen.
stages=5
stage=0
run_stage() {
  local what=$1 start=$SECONDS
  shift
  stage=$((stage + 1))
  printf '[%d/%d] %s ... ' "$stage" "$stages" "$what"
  echo "=== [$stage/$stages] $what" >>"$log"
  if "$@" >>"$log" 2>&1; then
    echo "done ($((SECONDS - start)) s)"
  else
    local rc=$?
    echo "failed (exit code $rc); the end of $log:"
    tail -n 25 "$log" | sed 's/^/  | /'
    exit "$rc"
  fi
}

install_packages() {
  if [ "${TX_SKIP_DEPS:-0}" = 1 ]; then
    echo "TX_SKIP_DEPS=1: no package check"
  else
    bash "$root/scripts/install-deps.sh"
  fi
}
run_stage "checking the packages" install_packages

# The tool, the installer's access-code command and the emulated scanner's
# DLLs and programs (emuctl among them); no test programs.
run_stage "building the tool and the emulated scanner (the first time takes minutes)" \
  env TX_ARCHES=x86_64 TX_TARGETS="TulmoToolII SetAccessCode emulated_scanner" bash "$root/scripts/build.sh"
tool="$build/servicetool/TulmoToolII.exe"
[ -f "$tool" ] || { echo "no $tool after the build" >&2; exit 1; }

export WINEPREFIX="$build/toolprefix"
keep=--keep
[ "$fresh" = 1 ] && keep=
prefix_state="kept, with the scanner's state"
{ [ "$fresh" = 1 ] || [ ! -f "$WINEPREFIX/system.reg" ]; } && prefix_state="new, the scanner fresh from the factory"
run_stage "wine prefix $WINEPREFIX ($prefix_state)" bash "$root/scripts/prepare-prefix.sh" $keep "$WINEPREFIX" "$build"

if [ "$scanner" = 1 ]; then
  overrides="sti,wnaspi32=n;mscoree,mshtml="
else
  overrides="sti,wnaspi32=b;mscoree,mshtml="
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="$overrides"
# The checker's screens and the supplier's wait for the scanner speak
# Japanese: those roles run in a Japanese locale, where wine's ANSI code page
# is 932, as on the systems the tool is made for. (The administrator meets
# Japanese only in a few screens off its English main dialog; a locale set
# before the script reaches the tool as well.)
locale=()
case $role in
  checker|supplier) locale=(env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8) ;;
esac

# The tool runs from a folder of its own in the prefix, where its key file
# and its ini file lie beside it.
bin="$WINEPREFIX/drive_c/TulmoToolII"
code="RUN$(echo "$role" | tr '[:lower:]' '[:upper:]')"
key='HKCU\Software\Tarvo Electronics Inc.\TulmoII-ServiceTool\K480IITool\General'
install_tool() {
  mkdir -p "$bin"
  cp -f "$tool" "$bin/TulmoToolII.exe"
  # emuctl.exe steers the emulated scanner from a second terminal (README).
  cp -f "$build/emulator/emuctl/emuctl.exe" "$bin/emuctl.exe"
  wine "$build/servicetool/SetAccessCode.exe" "$role" "$code"
  # Only this run's way of handing the code over holds one.
  if [ "$use_key_file" = 1 ]; then
    printf '%s\r\n' "$code" >"$bin/TULMOTOOLII.KEY"
    wine reg delete "$key" /v Key /f || true
  else
    rm -f "$bin/TULMOTOOLII.KEY"
    wine reg add "$key" /v Key /d "$code" /f
  fi
  # The firmware checks compare the scanner's checksums with the ini file:
  # the factory tool its three sections, the checker (and the board check)
  # its four areas.
  if [ "$scanner" = 1 ]; then
    local checks=checker
    [ "$role" = factory ] && checks=factory
    wine "$build/emulator/flashsums/flashsums.exe" "$checks" 'C:\TulmoToolII\TULMOTOOLII.INI'
  fi
  # The wine processes started here belong to no display; the tool must not
  # join them.
  wineserver -w
}
how="stored setting"
[ "$use_key_file" = 1 ] && how="key file"
run_stage "role $role, access code $code ($how)" install_tool

stage=$((stage + 1))
where=${DISPLAY:+display $DISPLAY}
echo "[$stage/$stages] starting TulmoToolII.exe on ${where:-a virtual display}$([ "${#locale[@]}" -gt 0 ] && echo ", Japanese locale")$([ "$scanner" = 0 ] && echo ", no scanner")"
if [ -n "${DISPLAY:-}" ]; then
  cd "$bin"
  rc=0
  "${locale[@]}" wine TulmoToolII.exe || rc=$?
  exit "$rc"
fi

for program in import xwininfo; do
  command -v "$program" >/dev/null || { echo "no display, and no $program for a screenshot" >&2; exit 1; }
done
# The picture is taken a few seconds after the tool's first window shows
# (a named window on the display other than wine's input-method window), or
# when the tool has ended.
rc=0
SHOT="$shot" BIN="$bin" xvfb-run -a -s "-screen 0 1280x1024x24" "${locale[@]}" bash -c '
  cd "$BIN"
  wine TulmoToolII.exe & pid=$!
  until xwininfo -root -children | grep "^ *0x[0-9a-f]* \"" | grep -qv "\"Default IME\""; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill -0 "$pid" 2>/dev/null && sleep "${TX_SHOT_DELAY:-5}"
  import -window root "$SHOT"
  kill "$pid" 2>/dev/null || { wait "$pid"; echo "the tool ended by itself with exit code $?"; }
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' >>"$log" 2>&1 || rc=$?
[ "$rc" = 0 ] || { echo "the screenshot failed (exit code $rc); see $log" >&2; exit "$rc"; }
if grep -q "the tool ended by itself" "$log"; then
  echo "the tool ended by itself: $(grep "the tool ended by itself" "$log" | tail -1)"
fi
echo "screenshot: $shot"
