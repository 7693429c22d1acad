#!/usr/bin/env bash
# Starts TulmoToolII.exe (the x86_64 build) against the emulated scanner; see
# usage below. Installs what is missing (TX_SKIP_DEPS=1 skips it), builds
# only what the run needs (TX_BUILD_DIR as in build.sh; TX_SKIP_BUILD=1 takes
# the tree as it is built), and keeps the wine prefix <build>/x86_64/toolprefix
# (TX_TOOL_PREFIX names another, TX_TOOL_LOG another log than
# <build>/x86_64/run-tool.log), and with it the scanner's state, from one
# run to the next. A program already running in the prefix (a tool of an
# earlier run, the property page's host) makes the run refuse at once: its
# stages wait for the prefix's wine session to end, and it never ends
# processes it did not start.
set -euo pipefail

usage_line() {
  echo "usage: run-tool.sh [role] [--key-file] [--screenshot FILE] [--fresh] [--no-scanner]"
}
usage() {
  usage_line
  cat <<'EOF'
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
With $DISPLAY set the tool opens there and the script waits for it to end
(a display that cannot be opened fails the run at once). Without one it runs
under Xvfb; a few seconds after its first window shows (TX_SHOT_DELAY,
default 5) the screen is saved to FILE and the tool ended. While a program
runs in the prefix (a tool of another run) the script refuses to start.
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
    --screenshot)
      case ${2:-} in
        '' | -*) echo "run-tool: --screenshot needs a file name" >&2; usage_line >&2; exit 2 ;;
      esac
      shift
      shot=$(realpath -m "$1") ;;
    --fresh) fresh=1 ;;
    --no-scanner) scanner=0 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "run-tool: unknown option: $1" >&2; usage_line >&2; exit 2 ;;
    *) role=$1 ;;
  esac
  shift
done
case $role in
  supplier|service|checker|factory|admin|firmloader) ;;
  *) echo "unknown role: $role (supplier, service, checker, factory, admin, firmloader)" >&2; exit 2 ;;
esac

build="${TX_BUILD_DIR:-$root/build}/x86_64"
export WINEPREFIX="${TX_TOOL_PREFIX:-$build/toolprefix}"

# At once, before anything is built: a display that cannot be opened, and a
# program of another run in the prefix, whose session the stages below
# would wait for (wineserver -w) for as long as it runs, and whose prefix
# --fresh would remove under it.
display_opens() {
  [ -z "${DISPLAY:-}" ] || xdpyinfo >/dev/null 2>&1 && return 0
  echo "run-tool: cannot open display $DISPLAY (unset DISPLAY to run under Xvfb and take a screenshot)" >&2
  return 1
}
if command -v xdpyinfo >/dev/null; then
  display_opens || exit 1
fi
. "$root/scripts/wine-programs.sh"
running=$(wine_programs_in "$WINEPREFIX")
if [ -n "$running" ]; then
  echo "run-tool: a program already runs in $WINEPREFIX:" >&2
  while IFS=$'\t' read -r pid program display; do
    echo "  $program (process $pid, display $display)" >&2
  done <<<"$running"
  echo "run-tool: end it first (emuctl steers the scanner of a running tool from a second terminal: README)" >&2
  exit 1
fi

mkdir -p "$build"
log="${TX_TOOL_LOG:-$build/run-tool.log}"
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
# On a first run the display's tools came only now.
display_opens || exit 1

# The tool, the installer's access-code command and the emulated scanner's
# DLLs and programs (emuctl among them); no test programs.
build_tool() {
  if [ "${TX_SKIP_BUILD:-0}" = 1 ]; then
    echo "TX_SKIP_BUILD=1: the tree as it is built"
  else
    env TX_ARCHES=x86_64 TX_TARGETS="TulmoToolII SetAccessCode emulated_scanner" bash "$root/scripts/build.sh"
  fi
}
run_stage "building the tool and the emulated scanner (the first time takes minutes)" build_tool
tool="$build/servicetool/TulmoToolII.exe"
[ -f "$tool" ] || { echo "no $tool after the build" >&2; exit 1; }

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
  [ "$rc" = 0 ] || echo "run-tool: the tool ended with exit code $rc" >&2
  exit "$rc"
fi

for program in import xwininfo; do
  command -v "$program" >/dev/null || { echo "no display, and no $program for a screenshot" >&2; exit 1; }
done
# The picture is taken a few seconds after the tool's first window shows
# (a named window on the display other than wine's input-method window), or
# when the tool has ended. Then this run's tool is ended, and only it: a
# program someone started in the prefix meanwhile (emuctl from a second
# terminal) runs on. The display stays until the session's own processes
# have left it, or for at most 30 s while another program keeps the
# session.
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
  if kill "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null || true
  else
    code=0
    wait "$pid" || code=$?
    echo "the tool ended by itself with exit code $code"
  fi
  timeout 30 wineserver -w || echo "the wine session goes on: another program runs in the prefix"
' >>"$log" 2>&1 || rc=$?
[ "$rc" = 0 ] || { echo "the screenshot failed (exit code $rc); see $log" >&2; exit "$rc"; }
if grep -q "the wine session goes on" "$log"; then
  echo "run-tool: the tool is ended; the wine session goes on: another program runs in the prefix"
fi
if grep -q "the tool ended by itself" "$log"; then
  echo "the tool ended by itself: $(grep "the tool ended by itself" "$log" | tail -1)"
fi
echo "screenshot: $shot"
