#!/usr/bin/env bash
# The benchmark run: every program runs with the arguments, and one that fails fails the run by name.
set -u
runner=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-run-all-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "run_all_test: $*" >&2; exit 1; }
program() {  # program NAME STATUS: records its arguments, then ends with the status
  printf '#!/bin/sh\necho "$*" > "%s/%s.ran"\nexit %s\n' "$work" "$1" "$2" > "$work/$1"
  chmod +x "$work/$1"
}
program first 0
program broken 3
program last 0
: > "$work/not-a-program"

bash "$runner" "$work/first" "$work/broken" "$work/not-a-program" "$work/last" -- --quick x > "$work/out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a failed benchmark left the run with exit status $status"
grep -q 'broken (exit status 3)' "$work/out" || fail "the failed benchmark is not named: $(cat "$work/out")"
grep -q 'first\|last' "$work/out" && fail "benchmarks that measured are named as failed: $(cat "$work/out")"
for name in first broken last; do
  [ "$(cat "$work/$name.ran" 2>/dev/null)" = "--quick x" ] || fail "$name did not run with the arguments"
done

bash "$runner" "$work/first" "$work/last" > "$work/out" 2>&1 || fail "a run that measured failed: $(cat "$work/out")"
[ "$(cat "$work/last.ran")" = "" ] || fail "arguments reached a run that had none"
exit 0
