#!/usr/bin/env bash
# ./dev demo: the installer program installs the demo product headless into a fresh temporary
# folder, then runs again over that install as an update, and once more, which finds the install
# up to date. Then the streamed runs: the data archive is left out of the tomes folder and streamed
# from the tests' server on 127.0.0.1 as a manifest names it; the streamed install must equal the
# first one, and a second streamed install into a fresh folder reuses the partial file and fetches
# nothing. At the end an account of what was installed, what the update changed, what streaming
# fetched and where everything lies. A last run installs afresh driven by a controlling agent and
# reports its usage to a collector, both on 127.0.0.1, and shows what each of them received.
# Everything the runs write (the preference files of the registry emulation, logs, temporary data)
# stays below that folder.
# Usage: demo.sh BUILD_DIR [installer options...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
installer=$build/app/corvanta-installer
agent=$build/network/corvanta-test-agent
product=$build/demo/product
server_program=$build/network/corvanta-test-server
vrkpack=$build/archive/tools/vrkpack
streamed=$build/demo/streamed
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-demo-XXXXXX")
mkdir -p "$work/home" "$work/shared" "$work/logs" "$work/tmp"
destination="$work/Games/Gravok II Demo"
# The folders of a run; the streamed runs each have their own, as on another machine.
state=$work
tomes=$product
streaming=()

run() {  # run TITLE: the installer with the demo's folders, its exit status said
  local title=$1 status=0
  shift
  echo "== $title"
  env CORVANTA_HOME="$state/home" CORVANTA_SHARED_DIR="$state/shared" CORVANTA_LOG_DIR="$state/logs/" \
    TMPDIR="$state/tmp" CORVANTA_ACCEPT_LICENCE=1 GRAVOK_DEMO_LOG="$work/game.log" ${streaming[@]+"${streaming[@]}"} \
    "$installer" "--tomes=$tomes" "--destination=$destination" "$@" || status=$?
  # The game is started on the way out and not waited for.
  for _ in $(seq 50); do [ -s "$work/game.log" ] && break; sleep 0.1; done
  if [ -s "$work/game.log" ]; then
    echo "== The installer launched the game: $(cat "$work/game.log")"
    rm -f "$work/game.log"
  fi
  case $status in
    0) echo "== $title: succeeded" ;;
    2) echo "== $title: cancelled (exit 2)" ;;
    *) echo "== $title: FAILED (exit $status)" ;;
  esac
  return "$status"
}

installed() {  # what lies in the install folder, with sizes
  (cd "$destination" && find . -mindepth 1 \( -type f -o -type l \) -printf '  %-40P %10s bytes\n' | sort)
}

# One line per file of the install: its digest and its path. A link gives where it points, an
# archive the digest of its files' digests (the order of its entries follows the install's jobs), and
# the install folder's own path counts as "<install>" (the streamed runs install elsewhere). The
# install log is left out: every run adds to it.
snapshot() {
  local unpacked
  unpacked=$(mktemp -d "$work/unpacked-XXXXXX")
  (cd "$destination" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort |
    while IFS= read -r file; do
      [ "$file" = "$log_name" ] && continue
      if [ -L "$file" ]; then
        printf 'link:%s\t%s\n' "$(readlink "$file" | sed "s|^$destination|<install>|")" "$file"
      elif [ "${file%.vrk}" != "$file" ] && rm -rf "$unpacked/files" &&
        "$vrkpack" extract "$file" "$unpacked/files" >/dev/null 2>&1 </dev/null; then
        printf 'vrk:%s\t%s\n' "$(cd "$unpacked/files" && find . -type f -print0 | LC_ALL=C sort -z |
          xargs -0 sha1sum | sha1sum | cut -c1-40)" "$file"
      else
        printf '%s\t%s\n' "$(sed "s|$destination|<install>|g" <"$file" | sha1sum | cut -c1-40)" "$file"
      fi
    done)
  rm -rf "$unpacked"
}

# What changed between two snapshots, as "changed a, b; added c; removed d", or "nothing".
changes() {
  awk -F'\t' '
    NR == FNR { before[$2] = $1; next }
    { if (!($2 in before)) added = added (added ? ", " : "") $2
      else if (before[$2] != $1) changed = changed (changed ? ", " : "") $2
      seen[$2] = 1 }
    END {
      for (f in before) if (!(f in seen)) removed = removed (removed ? ", " : "") f
      text = ""
      if (changed) text = "changed " changed
      if (added) text = text (text ? "; " : "") "added " added
      if (removed) text = text (text ? "; " : "") "removed " removed
      print text ? text : "nothing"
    }' "$1" "$2"
}

log_name="Gravok II Demo Install Log.html"

count() { find "$destination" -mindepth 1 \( -type f -o -type l \) | wc -l; }

run "Installing Gravok II Demo into $destination" "$@"
echo "== Installed:"
installed
snapshot >"$work/installed.txt"
first=$(count)

run "Updating the install" "$@"
snapshot >"$work/updated.txt"

# The install says it is updated already: the run leaves it as it is.
run "Running again over the updated install" "$@"
snapshot >"$work/again.txt"

bytes=$(cd "$destination" && find . -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
uninstall=$(find "$destination" -name Uninstall.xml | head -1)
local_destination=$destination

# The streamed runs. The tests' server serves the data archive's parts and logs every request;
# it is stopped by its process id when the script ends.
server_pid=
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
trap stop_server EXIT
"$server_program" --host=127.0.0.1 "--folder=$streamed/server" "--log=$work/server.log" >"$work/server.port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/server.port" ] && break; sleep 0.05; done
port=$(awk '$1 == "port" { print $2 }' "$work/server.port")
if [ -z "$port" ]; then
  echo "== The tests' server did not start" >&2
  exit 1
fi
data_archive="Gravok II Data.vrk"
tomes="$work/streamed-tomes"
mkdir -p "$tomes"
chmod 700 "$tomes"  # the streaming folder: ours, and no one else's to write
for archive in "$product"/*.vrk; do
  [ "$(basename "$archive")" = "$data_archive" ] || cp "$archive" "$tomes/"
done
printf 'server=loopback\r\n\tlocation=http://127.0.0.1:%s/\r\nfile=%s\r\n\tsize=%s\r\n\tfileversion=1\r\n\tblocksize=16384\r\n\tpartsize=262144\r\n' \
  "$port" "$data_archive" "$(stat -c %s "$streamed/$data_archive")" >"$work/manifest.txt"
streaming=("CORVANTA_STREAMING_MANIFEST=$work/manifest.txt")

fetched() {  # the requests and bytes of the server's log since the mark (a line count)
  tail -n +"$(($1 + 1))" "$work/server.log" |
    awk '{ n++; if (split($NF, r, /[=-]/) == 3) b += r[3] - r[2] + 1 } END { printf "%d requests, %d bytes", n, b }'
}
requests() { [ -f "$work/server.log" ] && wc -l <"$work/server.log" || echo 0; }

streamed_run() {  # streamed_run NAME TITLE [options...]: a run with folders of its own, into a fresh folder
  state="$work/$1"
  local title=$2 mark
  shift 2
  mkdir -p "$state/home" "$state/shared" "$state/logs" "$state/tmp"
  destination="$state/Games/Gravok II Demo"
  mark=$(requests)
  run "$title" "$@"
  echo "== Fetched from 127.0.0.1:$port: $(fetched "$mark")"
}

streamed_run streamed "Installing with $data_archive streamed from 127.0.0.1:$port" "$@"
first_fetch=$(fetched 0)
snapshot >"$work/streamed.txt"
mark=$(requests)
streamed_run streamed-again "Installing once more, streamed, into a fresh folder" "$@"
second_fetch=$(fetched "$mark")
snapshot >"$work/streamed-again.txt"
stop_server
server_pid=

compare() {  # "identical" or what differs, between the first install and a streamed one
  if cmp -s "$work/installed.txt" "$1"; then echo identical; else echo "DIFFERENT: $(changes "$work/installed.txt" "$1")"; fi
}
streamed_same=$(compare "$work/streamed.txt")
streamed_again_same=$(compare "$work/streamed-again.txt")
destination=$local_destination
echo
echo "== The demo"
echo "  Installed:      $first files into $destination"
echo "  The update:     $(changes "$work/installed.txt" "$work/updated.txt")"
echo "  The third run:  $(changes "$work/updated.txt" "$work/again.txt") (the install was up to date)"
echo "  Now:            $(count) files, $bytes bytes"
echo "  Uninstall data: ${uninstall:-none}"
echo "  Streamed:       $data_archive from 127.0.0.1 ($first_fetch); the install is $streamed_same to the first"
echo "  Streamed again: into a fresh folder, the partial file reused ($second_fetch); $streamed_again_same"
echo "  Install log:    $destination/$log_name"
echo "  Everything lies in $work (delete it when done): the install in Games/, the runs' logs in"
echo "  logs/, their preferences in home/ and shared/, their temporary data in tmp/; the streamed"
echo "  runs' in streamed/ and streamed-again/, the partial file in streamed-tomes/, the server's log"
echo "  in server.log; the reported run in reported/"
[ "$streamed_same" = identical ] && [ "$streamed_again_same" = identical ] || exit 1
case $second_fetch in "0 requests"*) ;; *) exit 1 ;; esac

# The reported run: its own settings, so that it is a fresh install, an agent that answers the
# closing question, and a collector that the product data name (the demo product names none).
echo
reported="$work/reported"
mkdir -p "$reported/home" "$reported/shared"
helpers=()
stop_helpers() { for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done; }
trap stop_helpers EXIT
port_of() {  # port_of FILE: the "port N" a helper printed first
  for _ in $(seq 100); do
    local port
    port=$(awk '/^port /{ print $2; exit }' "$1" 2>/dev/null)
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.05
  done
  return 1
}
"$server_program" --log="$reported/collector.log" >"$reported/collector.out" 2>&1 &
helpers+=($!)
"$agent" --log="$reported/agent.log" >"$reported/agent.out" 2>&1 &
helpers+=($!)
collector_port=$(port_of "$reported/collector.out")
agent_port=$(port_of "$reported/agent.out")
sed '/<\/product_data>/d' "$(dirname "$0")/product/ProductData.xml" >"$reported/ProductData.xml"
printf 'UsageReportURL                  http://127.0.0.1:%s/announce\n</product_data>\n' "$collector_port" \
  >>"$reported/ProductData.xml"
echo "== Installing once more, driven by an agent on 127.0.0.1:$agent_port and reporting to 127.0.0.1:$collector_port"
status=0
env CORVANTA_HOME="$reported/home" CORVANTA_SHARED_DIR="$reported/shared" CORVANTA_LOG_DIR="$work/logs/" \
  TMPDIR="$work/tmp" CORVANTA_ACCEPT_LICENCE=1 GRAVOK_DEMO_LOG="$reported/game.log" \
  "$installer" "--tomes=$product" "--destination=$reported/Games/Gravok II Demo" \
  "--externalproductdataxml=$reported/ProductData.xml" "--hiddenagentcommport=$agent_port" "$@" >"$reported/run.txt" 2>&1 ||
  status=$?
tail -1 "$reported/run.txt"
stop_helpers
trap - EXIT
echo "  First progress the agent heard: $(grep -m1 '^progress' "$reported/agent.log" || echo none)"
echo "  Last progress the agent heard:  $(grep '^progress' "$reported/agent.log" | tail -1 || echo none)"
echo "  Its answer to the closing question: $(grep -m1 '^ask' "$reported/agent.log" || echo none)"
echo "  The announce the collector got:"
grep 'event=started' "$reported/collector.log" | sed 's/^/    /' || echo "    none"
[ "$status" -eq 0 ] || { echo "== The reported run: FAILED (exit $status)"; exit "$status"; }
