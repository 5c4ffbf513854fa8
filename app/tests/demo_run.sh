#!/usr/bin/env bash
# The demo run end to end: the product texts, the install script's checks, the install log, the
# install folder in the preference files below the target (never the user's own), the shortcut to
# the game bundle and the temporary data folder gone; a failing step stops the run and still
# sweeps; an installer option that is rejected stops the run before anything is made.
set -u
installer=$1 payload=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "demo_run: $*" >&2; exit 1; }
mkdir -p "$work/home" "$work/tmp"
target=$work/target

run() {  # run NAME args...: the output in $work/NAME.out and .err
  local name=$1; shift
  env -u CORVANTA_HOME -u CORVANTA_SHARED_DIR HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    TMPDIR="$work/tmp" "$installer" --demo --source "$payload" "$@" >"$work/$name.out" 2>"$work/$name.err"
}

run first --target "$target" -- --locale enUS || { cat "$work/first.out" "$work/first.err" >&2; fail "the first run failed"; }
out=$work/first.out
grep -q 'options  14="enUS"' "$out" || fail "the installer option is not reported"
grep -q '^welcome  Welcome to the installer of Gravok II Demo\.$' "$out" || fail "no expanded welcome text"
grep -q '^filelist 13 operations from InstallerFileList\.xml, validated and measured: 1 warning$' "$out" ||
  fail "the install script was not loaded and checked"
grep -q '^texts    Gravok II Demo, extracted to ' "$out" || fail "the texts were not extracted"
grep -q '^target   the install folder .* is accepted: .* free, .* needed$' "$out" || fail "no target check"
grep -q '^earlier  no earlier install$' "$out" || fail "a first run found an earlier install"
grep -q '^version  the game is version 2\.1\.0\.17$' "$out" || fail "the bundle's version was not read"
grep -q '^finished Gravok II Demo is installed: have fun!$' "$out" || fail "no finished message"
grep -q '^swept    the temporary data folder' "$out" || fail "the temporary data folder was not swept"

# The link resolves to the bundle.
[ -L "$target/Gravok II Demo" ] || fail "no shortcut"
[ "$(readlink -f "$target/Gravok II Demo")" = "$(readlink -f "$target/Gravok II Demo.app")" ] ||
  fail "the shortcut does not lead to the game bundle"

# The log: the product name, then every step's line (the install script's <log> on the system
# conditions among them); nothing left under a temporary name.
log="$target/Gravok II Demo Install Log.html"
[ -f "$log" ] || fail "no install log"
[ "$(head -1 "$log")" = $'Gravok II Demo\r' ] || fail "the log does not start with the product name"
for line in 'Welcome to the installer of Gravok II Demo.' 'The system conditions are computed.' \
  "packed $(find "$payload" -type f | wc -l) files into Payload.vrk, every file checked" \
  'updated Data/Levels.txt with its patch' 'the game is version 2.1.0.17' \
  "Installed the file $(readlink -f "$target")/Payload.vrk" 'Gravok II Demo is installed: have fun!'; do
  grep -qF "$line"$'\r' "$log" || fail "the log lacks \"$line\""
done
ls -a "$target" | grep -q 'partial\|temp\|Trash' && fail "a partial file was left in the target"
ls -a "$(dirname "$target")" | grep -q 'CommitJournal' && fail "the commit left its journal"
[ -e "$target/Saves" ] && fail "checking the install script made one of its folders"
grep -q '^commit   Payload.vrk is in place$' "$out" || fail "the archive was not committed"

# The preference file lies below the target; the user's folders stay empty.
prefs=$(find "$target/Home" -name 'com.corvanta.*.prefs' | head -1)
[ -n "$prefs" ] || fail "no preference file below the target"
folder=$(printf '%s\\' "$(readlink -f "$target")" | tr / '\\')
grep -qxF '$Current User\Software\Corvanta\Gravok II Demo\InstallPath' "$prefs" && grep -qxF "$folder" "$prefs" ||
  fail "the preference file does not hold the install folder $folder"
grep -qF "registry Software\\Corvanta\\Gravok II Demo\\InstallPath = $folder" "$out" ||
  fail "the install folder did not read back"
[ -z "$(find "$work/home" -mindepth 1 | head -1)" ] || fail "the run wrote into the user's home folder"

# The temporary data folder is gone; the user's temporary folder is all that stays.
[ -z "$(find "$work/tmp" -name 'Corvanta Installer Temporary Data*' | head -1)" ] ||
  fail "the temporary data folder was left behind"

# A UI data archive without the texts: the run stops at that step and still sweeps its
# temporary data folder.
mkdir -p "$work/ui/InstallCD/ALL"
cp "$(dirname "$0")/../../demo/uidata/InstallCD/ALL/ProductData.xml" "$work/ui/InstallCD/ALL/"
run notexts --target "$work/notexts" --ui-data "$work/ui" && fail "a run without its texts succeeded"
grep -q 'cannot extract the texts' "$work/notexts.err" && grep -q 'Localization.xml' "$work/notexts.err" ||
  fail "the missing texts are not reported"
[ -e "$work/notexts/Payload.vrk" ] && fail "a run without its texts went on to install"
[ -z "$(find "$work/tmp" -name 'Corvanta Installer Temporary Data*' | head -1)" ] ||
  fail "a failed run left its temporary data folder behind"

# A rejected option: the run refuses to start and makes nothing.
run rejected --target "$work/refused" -- --no-such-option x && fail "a rejected option did not stop the run"
grep -q 'no-such-option' "$work/rejected.err" || fail "the rejected option is not named"
[ -e "$work/refused" ] && fail "a refused run made its target"
exit 0
