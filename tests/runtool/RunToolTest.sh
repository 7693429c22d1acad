#!/usr/bin/env bash
# RunToolTest.sh <case>: scripts/run-tool.sh started as a person starts it,
# on a prefix of the test's own (copied from the one kept before the run:
# other tests write the shared one) and a display of its own. Run from the
# x86_64 build folder, after the build: the script takes the tree as it is
# (TX_SKIP_BUILD=1) and checks no packages (TX_SKIP_DEPS=1).
#   beside-a-running-tool   a second run, with a display and without, while
#                           a tool of the first runs in the prefix: each
#                           refuses at once, naming that tool, which runs on
#   screenshot-ends-only-its-own
#                           a screenshot run ends its own tool and not the
#                           one started meanwhile from a second terminal
#   display-cannot-be-opened
#                           a display that cannot be opened: the script and
#                           the tool started directly say so and fail;
#                           --screenshot without a file name prints the usage
set -euo pipefail
case=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(basename "$PWD")" = x86_64 ] || { echo "run from the x86_64 build folder, not $PWD"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tx-runtool.XXXXXX")
prefix=$work/prefix
xvfb=
background=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$root/scripts/ui-slots.sh"
. "$root/scripts/wine-programs.sh"
prepared_prefix_copy "$prefix"
unset WINEPREFIX WINEDLLOVERRIDES
export TX_SKIP_DEPS=1 TX_SKIP_BUILD=1 TX_BUILD_DIR=${PWD%/*} TX_TOOL_PREFIX=$prefix TX_TOOL_LOG=$work/run-tool.log
bin=$prefix/drive_c/TulmoToolII

fail() {
  echo "FAILED: $*"
  [ ! -f "$work/run-tool.log" ] || { echo "--- the run's log:"; tail -n 30 "$work/run-tool.log"; }
  exit 1
}

# A display of the test's own; it picks a free number itself.
own_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || fail "the test's display did not start"
    sleep 0.1
  done
  display=:$(cat "$work/display")
}

# Waits (at most <seconds>) until a window of that caption shows on the
# display, while the process <pid> runs.
wait_for_window() {
  local display=$1 caption=$2 pid=$3 seconds=$4 start=$SECONDS
  until xwininfo -display "$display" -root -tree 2>/dev/null | grep -q "\"$caption\""; do
    kill -0 "$pid" 2>/dev/null || fail "the run ended before \"$caption\" showed"
    [ $((SECONDS - start)) -lt "$seconds" ] || fail "no \"$caption\" on $display after $seconds s"
    sleep 0.5
  done
}

# The process of the tool running in the prefix.
tool_pid() {
  wine_programs_in "$prefix" | awk -F '\t' 'tolower($2) ~ /tulmotoolii\.exe/ { print $1; exit }'
}

# Runs run-tool.sh with its arguments (at most <seconds>), on the display
# <display> (none: without one): its output in $out, its exit code in $rc.
run_tool() {
  local seconds=$1 display=$2
  shift 2
  local env=(env -u DISPLAY)
  [ "$display" = none ] || env=(env DISPLAY="$display")
  rc=0
  out=$("${env[@]}" timeout "$seconds" bash "$root/scripts/run-tool.sh" "$@" 2>&1) || rc=$?
  printf '%s\n' "$out" | sed 's/^/  | /'
  [ "$rc" != 124 ] || fail "run-tool.sh $* still ran after $seconds s"
}

case $case in
beside-a-running-tool)
  own_display
  DISPLAY=$display bash "$root/scripts/run-tool.sh" admin >"$work/first.out" 2>&1 &
  first=$!
  background+=("$first")
  wait_for_window "$display" K480IITool "$first" 240
  tool=$(tool_pid)
  [ -n "$tool" ] || fail "no TulmoToolII.exe listed in the prefix while its window shows"
  echo "the first run's tool: process $tool"
  # With a display, and without one (the screenshot mode, which would end
  # every process of the prefix).
  for mode in display screenshot; do
    echo "a second run ($mode):"
    if [ "$mode" = display ]; then
      run_tool 60 "$display" service
    else
      run_tool 60 none service --screenshot "$work/second.png"
    fi
    [ "$rc" != 0 ] || fail "the second run ($mode) passed beside a running tool"
    grep -q "TulmoToolII.exe (process $tool, display $display)" <<<"$out" ||
      fail "the second run ($mode) does not name the running tool (process $tool)"
    grep -q '^\[1/' <<<"$out" && fail "the second run ($mode) went on to its stages"
    [ ! -e "$work/second.png" ] || fail "the second run ($mode) took a screenshot"
  done
  kill -0 "$tool" 2>/dev/null || fail "the first run's tool ended"
  xwininfo -display "$display" -root -tree | grep -q '"K480IITool"' || fail "the first tool's window went"
  # The first run passes the tool's end through.
  kill "$tool"
  rc=0
  wait "$first" || rc=$?
  [ "$rc" != 0 ] || fail "the first run passed though its tool was killed"
  echo "two runs refused beside the running tool, which ran on"
  ;;
screenshot-ends-only-its-own)
  own_display
  # The screenshot is taken a minute after the first window: time for the
  # second terminal's tool to start.
  (unset DISPLAY; TX_SHOT_DELAY=60 bash "$root/scripts/run-tool.sh" admin --screenshot "$work/shot.png") \
    >"$work/shot.out" 2>&1 &
  shot=$!
  background+=("$shot")
  start=$SECONDS
  until own=$(tool_pid) && [ -n "$own" ]; do
    kill -0 "$shot" 2>/dev/null || { cat "$work/shot.out"; fail "the screenshot run ended before its tool ran"; }
    [ $((SECONDS - start)) -lt 240 ] || fail "no tool in the prefix after 240 s"
    sleep 0.5
  done
  echo "the screenshot run's tool: process $own"
  # A second terminal starts the tool as the README shows, on its display.
  (
    cd "$bin"
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml=" DISPLAY=$display
    exec wine TulmoToolII.exe
  ) >"$work/other.out" 2>&1 &
  background+=($!)
  start=$SECONDS
  until other=$(wine_programs_in "$prefix" | awk -F '\t' -v own="$own" \
                  '$1 != own && tolower($2) ~ /tulmotoolii\.exe/ { print $1; exit }') && [ -n "$other" ]; do
    [ $((SECONDS - start)) -lt 60 ] || fail "the second terminal's tool did not start"
    sleep 0.5
  done
  echo "the second terminal's tool: process $other"
  # It started while the screenshot run's tool still ran: the end of that
  # run comes after it.
  kill -0 "$own" 2>/dev/null || fail "the screenshot run's tool had ended before the other started: no test"
  rc=0
  wait "$shot" || rc=$?
  cat "$work/shot.out"
  [ "$rc" = 0 ] || fail "the screenshot run failed (exit code $rc)"
  [ -s "$work/shot.png" ] || fail "no screenshot"
  ! kill -0 "$own" 2>/dev/null || fail "the screenshot run's tool still runs"
  kill -0 "$other" 2>/dev/null || fail "the screenshot run ended the second terminal's tool"
  grep -q "the wine session goes on" "$work/shot.out" || fail "the run does not say the session goes on"
  echo "the screenshot run ended its own tool; the other runs on"
  ;;
display-cannot-be-opened)
  # A number no display has.
  n=55
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "--screenshot without a file name:"
  run_tool 30 none admin --screenshot
  [ "$rc" = 2 ] || fail "exit code $rc, not 2"
  grep -q '^usage: run-tool.sh ' <<<"$out" || fail "no usage line"
  grep -Eq 'line [0-9]+:|parameter null' <<<"$out" && fail "a shell error"
  echo "the script on display :$n:"
  run_tool 60 ":$n" admin
  [ "$rc" != 0 ] || fail "the run passed on a display that cannot be opened"
  grep -q "cannot open display :$n" <<<"$out" || fail "the run does not say the display cannot be opened"
  grep -q '^\[1/' <<<"$out" && fail "the run went on to its stages"
  # The tool started directly, as the README shows, after a run has set the
  # role (its access code) and the prefix up.
  echo "a screenshot run sets the prefix up:"
  TX_SHOT_DELAY=0 run_tool 300 none admin --screenshot "$work/shot.png"
  [ "$rc" = 0 ] || fail "the screenshot run failed (exit code $rc)"
  echo "the tool started directly on display :$n:"
  rc=0
  out=$(cd "$bin" && WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="sti,wnaspi32=n;mscoree,mshtml=" \
        DISPLAY=:$n timeout 120 wine TulmoToolII.exe 2>&1) || rc=$?
  printf '%s\n' "$out" | sed 's/^/  | /'
  [ "$rc" != 124 ] || fail "the tool still ran after 120 s"
  [ "$rc" != 0 ] || fail "the tool ended with exit code 0"
  grep -q "could not be shown" <<<"$out" || fail "the tool does not say that its window could not be shown"
  echo "the script and the tool fail on a display that cannot be opened, and say so"
  ;;
*)
  echo "unknown case: $case"
  exit 2
  ;;
esac
