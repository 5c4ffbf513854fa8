#!/usr/bin/env bash
# ./dev demo: the installer program installs the demo product headless into a fresh temporary
# folder, then runs again over that install as an update, and once more, which finds the install
# up to date; at the end an account of what was installed, what the update changed and where
# everything lies. A last run installs afresh driven by a controlling agent and reports its usage
# to a collector, both on 127.0.0.1, and shows what each of them received. Everything the runs
# write (the preference files of the registry emulation, logs, temporary data) stays below that
# folder.
# Usage: demo.sh BUILD_DIR [installer options...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
installer=$build/app/corvanta-installer
collector=$build/network/corvanta-test-server
agent=$build/network/corvanta-test-agent
product=$build/demo/product
work=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-demo-XXXXXX")
mkdir -p "$work/home" "$work/shared" "$work/logs" "$work/tmp"
destination="$work/Games/Gravok II Demo"

run() {  # run TITLE: the installer with the demo's folders, its exit status said
  local title=$1 status=0
  shift
  echo "== $title"
  env CORVANTA_HOME="$work/home" CORVANTA_SHARED_DIR="$work/shared" CORVANTA_LOG_DIR="$work/logs/" \
    TMPDIR="$work/tmp" CORVANTA_ACCEPT_LICENCE=1 GRAVOK_DEMO_LOG="$work/game.log" \
    "$installer" "--tomes=$product" "--destination=$destination" "$@" || status=$?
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

# One line per file of the install: its digest (a link: where it points) and its path. The install
# log is left out: every run adds to it.
snapshot() {
  (cd "$destination" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort |
    while IFS= read -r file; do
      [ "$file" = "$log_name" ] && continue
      if [ -L "$file" ]; then
        printf 'link:%s\t%s\n' "$(readlink "$file")" "$file"
      else
        printf '%s\t%s\n' "$(md5sum <"$file" | cut -c1-32)" "$file"
      fi
    done)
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
echo
echo "== The demo"
echo "  Installed:      $first files into $destination"
echo "  The update:     $(changes "$work/installed.txt" "$work/updated.txt")"
echo "  The third run:  $(changes "$work/updated.txt" "$work/again.txt") (the install was up to date)"
echo "  Now:            $(count) files, $bytes bytes"
echo "  Uninstall data: ${uninstall:-none}"
echo "  Install log:    $destination/$log_name"
echo "  Everything lies in $work (delete it when done): the install in Games/, the runs' logs in"
echo "  logs/, their preferences in home/ and shared/, their temporary data in tmp/; the reported run in"
echo "  reported/"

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
"$collector" --log="$reported/collector.log" >"$reported/collector.out" 2>&1 &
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
