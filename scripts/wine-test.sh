#!/usr/bin/env bash
# wine-test.sh <program.exe> [arguments]: how ctest runs a test program
# (and lists its tests) under wine. The program's output passes through as
# it comes. When a test run ends without GoogleTest's verdict - a crash, a
# start that failed, a program that left early - it says so, with the exit
# code, the time taken and what wine reported on the way (wine's errors are
# kept aside and shown only then), and the test fails. So does a run whose
# --gtest_filter matched no test: GoogleTest calls that a pass ("[  PASSED  ]
# 0 tests."), and a test renamed away would pass unseen for ever.
# A test is mostly wine's own start, so this script starts as few programs
# of its own as it can: a fork and exec of the host costs as much as a
# short test does. ctest-in-wine.sh works out once what every test would
# otherwise ask again (TX_TEST_TMP, TX_NORANDOM, TX_WINE_LOADER).
set -u
if [ -n "${TX_TEST_TMP:-}" ]; then
  # The run's own private folder: names by process id are unique there.
  err=$TX_TEST_TMP/$$.err
  out=$TX_TEST_TMP/$$.out
  : >"$err"
  : >"$out"
else
  err=$(mktemp "${TMPDIR:-/tmp}/tx-wine-test.XXXXXX")
  out=$(mktemp "${TMPDIR:-/tmp}/tx-wine-test.XXXXXX")
fi
trap 'rm -f "$err" "$out"' EXIT
# A fixed address-space layout: Debian's wine64 comes without the preloader
# that reserves wine's fixed addresses before anything else is mapped, and
# the kernel's randomly placed heap now and then lies where the shared user
# data must go (0x7ffe0000); that start fails at once ("failed to map the
# shared user data: c0000018", exit code 1, nothing printed). Children the
# program starts inherit the layout. Where the personality cannot be set (a
# container's seccomp filter) it runs as it is.
norandom=()
# Wine numbers processes per wine server, and tests of several servers run
# at once: names a test makes on the host's side carry this run's own id.
export TX_TEST_RUN=$$
# A dialog test runs on the display and prefix of the slot ctest gave it
# (resource "txui", scripts/ui-slots.sh): "id:<n>,slots:1".
if [ -n "${CTEST_RESOURCE_GROUP_0_TXUI:-}" ] && [ -n "${TX_UI_SLOT_DIR:-}" ]; then
  slot=${CTEST_RESOURCE_GROUP_0_TXUI#id:}
  slot=${slot%%,*}
  set -a
  . "$TX_UI_SLOT_DIR/$slot/env"
  set +a
  # Programs keep files beside themselves and in their working folder (the
  # tool's ini file, saved scans, adjustment files): a test in a slot runs a
  # copy of its program from a folder of the slot's own, with the folder's
  # data files beside it, so tests side by side never share one such file.
  # Programs are hard links; data files are copies a test may change.
  exe=$1
  case $exe in /*) ;; *) exe=$PWD/$exe ;; esac
  src=$(dirname "$exe")
  # <slot>/run/<folder>/<folder>: each program's copy has a parent folder of
  # its own, where its sibling folders are links.
  run="$TX_UI_SLOT_DIR/$slot/run/${src##*/}/${src##*/}"
  [ -L "$run" ] && rm -f "$run"
  mkdir -p "$run"
  for f in "$src"/*; do
    [ -f "$f" ] || continue
    b=${f##*/}
    case $b in
      *.exe | *.dll) [ "$f" -ef "$run/$b" ] || ln -f "$f" "$run/$b" 2>/dev/null || cp -f "$f" "$run/$b" ;;
      *.cmake) ;;
      # Files other tests wrote during this run are theirs, not the build's.
      *) [ -e "$run/$b" ] || [ "$f" -nt "$TX_UI_SLOT_DIR/resources.json" ] || cp -p "$f" "$run/$b" ;;
    esac
  done
  # Programs a test starts from a sibling folder ("..\zdkcpl\...") run
  # from where they are.
  for d in "${src%/*}"/*/; do
    d=${d%/}
    [ "$d" = "$src" ] || [ -e "${run%/*}/${d##*/}" ] || ln -s "$d" "${run%/*}/${d##*/}"
  done
  cd "$run"
  set -- "$run/${exe##*/}" "${@:2}"
fi
if [ -n "${TX_NORANDOM+set}" ]; then
  read -ra norandom <<<"$TX_NORANDOM"
else
  setarch -R true 2>/dev/null && norandom=(setarch -R)
fi
# Debian's wine script asks dpkg about the missing 32-bit half at every
# start unless all debug channels are off; the loader it ends in is started
# directly where ctest-in-wine.sh found it.
wine=(wine)
if [ -n "${TX_WINE_LOADER:-}" ]; then
  export WINELOADER=${WINELOADER:-$TX_WINE_LOADER}
  wine=("$TX_WINE_LOADER")
fi
start=${EPOCHREALTIME/./}
WINEDEBUG=${TX_TEST_WINEDEBUG:-err+all,fixme-all} "${norandom[@]}" "${wine[@]}" "$@" 2>"$err" | tee "$out"
rc=${PIPESTATUS[0]}
took=$(((${EPOCHREALTIME/./} - start) / 1000))

# Lines of wine's own channels ("0024:err:module:...") and Debian's hint
# that the 32-bit half is missing (it is, on purpose) against the program's.
wine_line='^[0-9a-f]{4,}:(err|fixme|warn|trace):'
hint='^(it looks like wine32 is missing|multiarch needs to be enabled|execute "dpkg --add-architecture|apt-get install wine32|as root, please execute)'
testrun=0
filter=
for a in "$@"; do
  case $a in --gtest_filter=*) testrun=1 filter=${a#--gtest_filter=} ;; esac
done
verdict=0
failed=0
ran=0
verdict_re='^\[  (PASSED|FAILED)  \]'
while IFS= read -r line; do
  if [[ $line =~ $verdict_re ]]; then
    verdict=1
    [ "${BASH_REMATCH[1]}" = FAILED ] && failed=1
  elif [[ $line == '[ RUN      ] '* ]]; then
    ran=$((ran + 1))
  fi
done <"$out"

broken=0
if [ "$testrun" = 1 ]; then
  [ "$verdict" = 1 ] || broken=1
else
  [ "$rc" = 0 ] || broken=1
fi
if [ "$broken" = 1 ]; then
  {
    printf 'wine-test: %s ended without a GoogleTest result: exit code %s (0x%02X, the low byte of a Windows code) after %s ms\n' \
           "$(basename "$1")" "$rc" "$rc" "$took"
    kept=
    [ -s "$err" ] && kept=$(grep -Ev "$hint" "$err" | tail -n 200)
    if [ -n "$kept" ]; then
      echo "wine-test: what wine printed (last 200 lines):"
      printf '%s\n' "$kept"
    else
      echo "wine-test: wine printed nothing"
    fi
  } >&2
  [ "$rc" = 0 ] && rc=1
  exit "$rc"
fi
# A verdict over no test at all: the filter names a test that is not there.
if [ "$testrun" = 1 ] && [ "$ran" = 0 ]; then
  [ -s "$err" ] && grep -Ev -e "$wine_line" -e "$hint" "$err" >&2
  printf 'wine-test: %s ran no test: --gtest_filter=%s matches none of its tests\n' "$(basename "$1")" "$filter" >&2
  [ "$rc" = 0 ] && rc=1
  exit "$rc"
fi
# The program's own error output, without wine's notes.
[ -s "$err" ] && grep -Ev -e "$wine_line" -e "$hint" "$err" >&2
# A verdict followed by a failing exit: the program broke on its way out
# (a crash in a destructor, a thread left running). Say so, with wine's
# notes, or the log shows a passed test marked failed with no reason.
if [ "$testrun" = 1 ] && [ "$rc" != 0 ] && [ "$failed" = 0 ]; then
  {
    printf 'wine-test: %s ended with exit code %s (0x%02X) after its GoogleTest result, %s ms in all\n' \
           "$(basename "$1")" "$rc" "$rc" "$took"
    if [ -s "$err" ]; then
      echo "wine-test: what wine printed (last 200 lines):"
      grep -E "$wine_line" "$err" | tail -n 200
    fi
  } >&2
fi
exit "$rc"
