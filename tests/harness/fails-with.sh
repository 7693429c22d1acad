#!/usr/bin/env bash
# fails-with.sh <regex> <command> [arguments]: runs the command, passes its
# output through, and exits 0 only when the command failed (a non-zero exit
# code) and printed a line matching the regex; a message says which of the
# two was missing. For harness tests of a run that must fail: ctest's
# PASS_REGULAR_EXPRESSION alone would not look at the exit code.
set -u
want=$1
shift
out=$("$@" 2>&1)
rc=$?
[ -n "$out" ] && printf '%s\n' "$out"
if [ "$rc" = 0 ]; then
  echo "fails-with: the command passed (exit code 0)"
  exit 1
fi
if ! grep -Eq -- "$want" <<<"$out"; then
  echo "fails-with: exit code $rc, but no line matches: $want"
  exit 1
fi
echo "fails-with: failed as expected, exit code $rc"
