#!/usr/bin/env bash
# every-name-once.sh <command> [arguments]: runs a command that lists the
# suite as `ctest -N` does, and fails when a test name stands in it twice.
# ctest merges what two registrations of one name ask for (two UI slots,
# say), and a test that asks for more than the machine has is never run.
# The listing's own count must match the names read, so a listing this
# script cannot read fails too.
set -u
out=$("$@" 2>&1)
rc=$?
if [ "$rc" != 0 ]; then
  printf '%s\n' "$out"
  echo "every-name-once: the listing failed, exit code $rc"
  exit 1
fi
names=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$out")
read_count=$(grep -c . <<<"$names")
total=$(sed -n 's/^Total Tests: *\([0-9]*\).*/\1/p' <<<"$out")
if [ -z "$total" ] || [ "$total" != "$read_count" ] || [ "$total" = 0 ]; then
  echo "every-name-once: read $read_count names, the listing counts ${total:-none}"
  exit 1
fi
twice=$(sort <<<"$names" | uniq -d)
if [ -n "$twice" ]; then
  sed 's/^/every-name-once: given twice: /' <<<"$twice"
  exit 1
fi
echo "every-name-once: $total names, each given once"
