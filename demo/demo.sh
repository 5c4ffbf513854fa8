#!/usr/bin/env bash
# ./dev demo: the installer program installs the demo product headless into a fresh temporary
# folder, then runs again over that install as an update, and once more, which finds the install
# up to date. Everything the runs write (the
# preference files of the registry emulation, logs, temporary data) stays below that folder.
# Usage: demo.sh BUILD_DIR [installer options...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
installer=$build/app/corvanta-installer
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

run "Installing Gravok II Demo into $destination" "$@"
echo "== Installed:"
installed

run "Updating the install" "$@"
echo "== Installed after the update:"
installed
uninstall=$(find "$destination" -name Uninstall.xml | head -1)
if [ -n "$uninstall" ]; then
  echo "== The merged uninstall data (${uninstall#"$work"/}):"
  cat "$uninstall"
fi

# The install says it is updated already: the run leaves it as it is.
run "Running again over the updated install" "$@"
echo "== Everything lies in $work"
