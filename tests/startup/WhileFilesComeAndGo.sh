#!/usr/bin/env bash
# WhileFilesComeAndGo.sh <command> [arguments]: runs the command while files
# are made and removed, without a pause, in a folder of the shared test
# prefix ($WINEPREFIX), as other tests do there during a run; passes the
# command's exit code on. A command that copies the shared prefix fails on a
# file that went between listing and copying; one that copies the prefix
# kept before the run does not notice.
set -euo pipefail
[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/drive_c" ] || { echo "no test prefix in WINEPREFIX"; exit 1; }
churn=$(mktemp -d "$WINEPREFIX/drive_c/tx-churn.XXXXXX")
rounds=$churn.rounds
churner=
cleanup() {
  [ -z "$churner" ] || kill "$churner" 2>/dev/null || true
  [ -z "$churner" ] || wait "$churner" 2>/dev/null || true
  rm -rf "$churn" "$rounds" "$rounds.new"
}
trap cleanup EXIT
# Hundreds of files made and removed a round, as fast as the system takes
# them: a copy that lists the folder meets names whose files have gone.
perl -e '
  my ($dir, $rounds) = @ARGV;
  for (my $n = 1;; ++$n) {
    for my $i (1 .. 500) { open(my $f, ">", "$dir/f$i") or die "$dir/f$i: $!"; close $f; }
    unlink "$dir/f$_" for 1 .. 500;
    open(my $r, ">", "$rounds.new") or die; print $r "$n\n"; close $r; rename "$rounds.new", $rounds;
  }' "$churn" "$rounds" &
churner=$!
# The command starts with files already coming and going.
until [ -s "$rounds" ]; do sleep 0.05; done
rc=0
"$@" || rc=$?
before=$(cat "$rounds")
sleep 0.2
[ "$(cat "$rounds")" != "$before" ] || { echo "the files stopped coming and going: no test"; exit 1; }
echo "files came and went in the shared prefix $before times over"
exit "$rc"
