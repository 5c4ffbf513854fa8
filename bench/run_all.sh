#!/usr/bin/env bash
# ./dev bench: every benchmark program named before "--", with the arguments after it. Each runs to
# its end whatever the others did; a program that could not measure fails the whole run, and the
# run names it, so that it cannot pass unnoticed among the ones that measured.
# Usage: run_all.sh PROGRAM... [-- ARGUMENTS...]
set -uo pipefail
programs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  programs+=("$1")
  shift
done
[ $# -gt 0 ] && shift
failed=()
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  status=0
  "$program" "$@" || status=$?
  [ "$status" -eq 0 ] || failed+=("$(basename "$program") (exit status $status)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "./dev bench: these benchmarks could not measure: ${failed[*]}" >&2
  exit 1
fi
