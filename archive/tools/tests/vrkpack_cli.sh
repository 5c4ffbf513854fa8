#!/usr/bin/env bash
# The packer's command line: a folder packed, listed, verified and extracted to the same files, and
# the exit codes of usage errors (2) and failures (1).
set -u
vrkpack=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vrkpack-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The folder packed: three files, one of them over many sectors.
payload=$work/payload
mkdir -p "$payload/Data"
for i in $(seq 1 8000); do printf 'level %04d name=Sector-%04d\n' "$i" "$i"; done >"$payload/Data/Levels.txt"
printf 'Read me.\n' >"$payload/ReadMe.txt"
printf 'Licence.\n' >"$payload/Licence.txt"
fail() { echo "vrkpack_cli: $*" >&2; exit 1; }
expect() {  # expect CODE command...
  local want=$1; shift
  "$@" >"$work/out" 2>&1
  local got=$?
  [ "$got" -eq "$want" ] || { cat "$work/out" >&2; fail "exit $got, wanted $want: $*"; }
}

expect 0 "$vrkpack" pack --version 3 --compress zlib,bzip2,lzma,sparse --raw-chunk 4096 "$payload" "$work/a.vrk"
expect 0 "$vrkpack" list "$work/a.vrk"
grep -q 'Data\\Levels.txt' "$work/out" || fail "list does not name Data\\Levels.txt with '\\'"
expect 0 "$vrkpack" verify "$work/a.vrk"
expect 0 "$vrkpack" extract "$work/a.vrk" "$work/out-all"
diff -r "$payload" "$work/out-all" >/dev/null || fail "the extracted files differ from the payload"
expect 0 "$vrkpack" extract "$work/a.vrk" "$work/out-one" 'Data\Levels.txt'
cmp -s "$payload/Data/Levels.txt" "$work/out-one/Data/Levels.txt" || fail "the one extracted file differs"

expect 2 "$vrkpack"
expect 2 "$vrkpack" pack --compress deflate "$payload" "$work/b.vrk"
expect 2 "$vrkpack" pack --sector-size 1000 "$payload" "$work/b.vrk"
expect 2 "$vrkpack" pack --raw-chunk 4096 "$payload" "$work/b.vrk"
expect 2 "$vrkpack" list
expect 1 "$vrkpack" pack "$payload" "$work/a.vrk"          # exists, no --force
expect 0 "$vrkpack" pack --force --checksums none "$payload" "$work/a.vrk"
expect 0 "$vrkpack" verify "$work/a.vrk"
grep -q '3 without checksums' "$work/out" || fail "verify does not say the files carry no checksums"
expect 1 "$vrkpack" verify "$work/missing.vrk"
expect 1 "$vrkpack" extract "$work/a.vrk" "$work/out-bad" 'not-there.txt'
printf 'not an archive at all' >"$work/junk.vrk"
expect 1 "$vrkpack" list "$work/junk.vrk"
[ ! -e "$work/b.vrk" ] || fail "a refused pack left an archive"
echo "vrkpack_cli: all checks passed"
