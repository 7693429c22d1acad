# ui-slots.sh: sourced by ctest-in-wine.sh. Dialog tests run in slots: each
# slot is an Xvfb display and a wine prefix (with its own wineserver, so its
# own desktop, foreground window and keyboard focus) that ctest hands to one
# test at a time as a resource of type "txui" (tests/CMakeLists.txt, UI).
# Tests in different slots never take each other's focus, so dialog tests
# run side by side instead of one at a time on the one test display.
#
# ui_slots_start <count> <folder> <spec-file>: copies the prepared prefix
# $WINEPREFIX into <folder>/<n>/prefix, starts a display and a wineserver for
# each slot, writes <folder>/<n>/env (DISPLAY and WINEPREFIX, read by
# wine-test.sh) and the ctest resource spec file. It also keeps one more
# copy, <folder>/prepared, that no test runs in (TX_PREPARED_PREFIX): the
# prefix as it was before the run, for tests that need a prefix of their
# own (prepared_prefix_copy). The shared prefix itself is never copied
# during the run: tests create and remove files in it all the time, and a
# copy taken then fails on a file that went between listing and copying.
# ui_slots_stop ends what ui_slots_start started.
#
# desktop_anchor_start <ready-file>: holds the desktop of $WINEPREFIX open
# until its wineserver ends (tests/support/DesktopAnchor.cpp). Wine closes a
# desktop a second after its last program ends, and each test that shows a
# window would start it again, waiting a limited time for it: on a loaded
# machine that wait ran out and the test's dialog was never created.

ui_slot_pids=()
ui_slot_prefixes=()

# A copy of the prepared prefix, the same stand-ins and settings, in a
# fraction of the time of a second wineboot: wine's own DLLs (most of the
# prefix's 700 MB, never written) are hard links; every other file, and the
# stand-ins of ./emulator that tests may replace, gets a copy of its own.
ui_slot_copy() {
  local from=$1 to=$2 f here=$PWD
  cp -al "$from" "$to"
  local own=()
  while IFS= read -r -d '' f; do own+=("$f"); done < <(
    cd "$to" && find . -type f ! -path './drive_c/windows/system32/*' ! -path './drive_c/windows/winsxs/*' -print0
    find "$here/emulator" -name '*.dll' -printf './drive_c/windows/system32/%f\0' 2>/dev/null)
  for f in "${own[@]}"; do
    [ -f "$to/$f" ] || continue
    cp -p "$to/$f" "$to/$f.slot" && mv -f "$to/$f.slot" "$to/$f"
  done
}

# wait_until_written <file> <pid> <tenths> <what>: waits for <file> to
# have something in it while <pid> runs, at most <tenths> of a second;
# otherwise says that <what> did not start.
wait_until_written() {
  local file=$1 pid=$2 limit=$3 what=$4 tries=0
  until [ -s "$file" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt "$limit" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "ui-slots: $what did not start" >&2
      return 1
    fi
    sleep 0.1
  done
}

desktop_anchor_start() {
  local ready=$1 anchor="$PWD/tests/support/desktopanchor.exe"
  if [ ! -f "$anchor" ]; then
    echo "ui-slots: $anchor is not built" >&2
    return 1
  fi
  rm -f "$ready"
  # No pipes of ours, like wine's own background processes; the run's
  # wineserver -k ends it.
  $norandom wine "$anchor" "Z:$ready" </dev/null >/dev/null 2>&1 &
  wait_until_written "$ready" $! 1200 "the desktop of $WINEPREFIX"
}

ui_slots_start() {
  local count=$1 dir=$2 spec=$3 n
  rm -rf "$dir"
  mkdir -p "$dir"
  local ids=() copies=()
  for ((n = 0; n < count; n++)); do
    mkdir -p "$dir/$n"
    ui_slot_copy "$WINEPREFIX" "$dir/$n/prefix" &
    copies+=($!)
  done
  ui_slot_copy "$WINEPREFIX" "$dir/prepared" &
  copies+=($!)
  wait "${copies[@]}"
  export TX_PREPARED_PREFIX="$dir/prepared"
  for ((n = 0; n < count; n++)); do
    local slot="$dir/$n"
    # The display picks a free number itself and writes it when it is ready.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$slot/display" >/dev/null 2>&1 &
    ui_slot_pids+=($!)
    ui_slot_prefixes+=("$slot/prefix")
    ids+=("{\"id\":\"$n\",\"slots\":1}")
  done
  for ((n = 0; n < count; n++)); do
    local slot="$dir/$n"
    wait_until_written "$slot/display" "${ui_slot_pids[$n]}" 600 "the display of slot $n" || return 1
    printf 'DISPLAY=:%s\nWINEPREFIX=%s\n' "$(tr -d '\n' <"$slot/display")" "$slot/prefix" >"$slot/env"
  done
  # Each slot's wineserver and wine's background processes started now,
  # with no pipes of ours (as for the main prefix).
  local starts=()
  for ((n = 0; n < count; n++)); do
    (
      set -a
      . "$dir/$n/env"
      set +a
      wineserver -p
      $norandom wine cmd /c exit </dev/null >/dev/null 2>&1 || true
      desktop_anchor_start "$dir/$n/desktop-ready"
    ) &
    starts+=($!)
  done
  for n in "${!starts[@]}"; do
    wait "${starts[$n]}" || return 1
  done
  local list
  list=$(IFS=,; echo "${ids[*]}")
  printf '{"version":{"major":1,"minor":0},"local":[{"txui":[%s]}]}\n' "$list" >"$spec"
}

# prepared_prefix_copy <to>: a prefix of the caller's own, copied from the
# one kept before the run (TX_PREPARED_PREFIX); outside a run of
# ctest-in-wine.sh, a new one made by prepare-prefix.sh (run from the x86_64
# build folder, whose ./emulator holds the stand-ins).
prepared_prefix_copy() {
  local to=$1
  if [ -n "${TX_PREPARED_PREFIX:-}" ]; then
    ui_slot_copy "$TX_PREPARED_PREFIX" "$to"
  else
    bash "$(dirname "${BASH_SOURCE[0]}")/prepare-prefix.sh" "$to" "$PWD" >/dev/null
  fi
}

ui_slots_stop() {
  local p pid
  for p in "${ui_slot_prefixes[@]}"; do
    WINEPREFIX=$p wineserver -k 2>/dev/null || true
  done
  for pid in "${ui_slot_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
