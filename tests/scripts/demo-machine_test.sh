#!/usr/bin/env bash
# The demo machine's lock and clean start (scripts/lib/demo-machine.sh), on a
# machine folder of the test's own:
#   ASecondRunRefusesAndChangesNothing   while a run holds the lock, another
#       one on the same folder (spelled otherwise) refuses and deletes nothing;
#   AFreshMachineStopsOnlyWhatTheLastRunStarted   the previous run's recorded
#       process and its service (by the pids of its state file) are stopped,
#       an unrecorded process and a recorded pid now used by another process
#       are not, and the folder is made afresh;
#   AFolderThatIsNoMachineIsNotDeleted;
#   ARefusedDemoBuildsNothing   scripts/demo refuses a machine in use before
#       it builds anything;
#   OnlyErrorRecordsCount   a record's further lines that quote "Error:" are
#       no error records;
#   ADisabledServerIsNotStarted   of the machine's Firebird services, those
#       not running are started, but a disabled one.
#   demo-machine_test.sh <source tree> <build tree> <case>
set -euo pipefail
src=$1 bin=$2 case=$3
tmp=$(mktemp -d)
started=() # "pid start-time" of the processes the test started
cleanup() {
  local p
  for p in "${started[@]}"; do
    if [ "$(start_time "${p% *}")" = "${p#* }" ]; then kill "${p% *}" 2>/dev/null || true; fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Runs a function of the library in a shell of its own on the folder.
machine() { # folder function
  bash -c 'set -euo pipefail; here=$1 build=$2 root=$3; . "$here/scripts/lib/demo-machine.sh"; "$4"' \
    machine "$src" "$bin" "$1" "$2"
}
start_time() { cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null || true; }
alive() { kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat")" != Z ]; }
# A process of the test's own that lives until the test ends.
sleeper() { sleep 600 & started+=("$! $(start_time $!)"); }

case "$case" in
ASecondRunRefusesAndChangesNothing)
  mkdir -p "$tmp/m/Tovan"
  touch "$tmp/m/Tovan/kept"
  exec 8>>"$tmp/m.lock"
  flock 8
  if machine "$tmp/./m/" machine_fresh 2> "$tmp/err"; then fail "the second run went on"; fi
  grep -q "is in use by another run" "$tmp/err" || fail "no reason given: $(cat "$tmp/err")"
  [ -f "$tmp/m/Tovan/kept" ] || fail "the machine in use was deleted"
  exec 8>&-
  machine "$tmp/m" machine_fresh 2>/dev/null || fail "the lock was not free once the run ended"
  [ ! -e "$tmp/m/Tovan/kept" ] || fail "the free machine was not made afresh"
  ;;
AFreshMachineStopsOnlyWhatTheLastRunStarted)
  mkdir -p "$tmp/m/Tovan"
  sleeper; recorded=$!
  sleeper; unrecorded=$!
  sleeper; reused=$!
  echo "$recorded $(start_time "$recorded") download server" > "$tmp/m/demo.pids"
  # The pid recorded once for another process, which has ended since.
  echo "$reused 1 main window" >> "$tmp/m/demo.pids"
  TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" create TestDemoSvc "/bin/sleep 600" >/dev/null
  TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" start TestDemoSvc 30 >/dev/null
  service=$(sed -n 's/^process=\([0-9]*\) .*/\1/p' "$tmp/m/Tovan/services/TESTDEMOSVC.state")
  started+=("$(sed -n 's/^supervisor=//p' "$tmp/m/Tovan/services/TESTDEMOSVC.state")" "$service $(start_time "$service")")
  alive "$service" || fail "the test's service did not start"
  touch "$tmp/m/Tovan/old"

  machine "$tmp/m" machine_fresh 2>/dev/null || fail "the free machine was refused"
  ! alive "$recorded" || fail "the previous run's process still runs"
  ! alive "$service" || fail "the previous machine's service still runs"
  alive "$unrecorded" || fail "a process the run had not recorded was stopped"
  alive "$reused" || fail "a process that got a recorded pid later was stopped"
  [ ! -e "$tmp/m/Tovan/old" ] || fail "the folder was not made afresh"
  ;;
AFolderThatIsNoMachineIsNotDeleted)
  mkdir -p "$tmp/m"
  touch "$tmp/m/notes.txt"
  if machine "$tmp/m" machine_fresh 2>/dev/null; then fail "a folder that is no machine was taken"; fi
  [ -f "$tmp/m/notes.txt" ] || fail "a folder that is no machine was deleted"
  ;;
ARefusedDemoBuildsNothing)
  # The demo of a tree whose build only leaves a mark.
  mkdir -p "$tmp/tree/scripts/lib"
  cp "$src/scripts/demo" "$tmp/tree/scripts/"
  cp "$src/scripts/lib/demo-machine.sh" "$tmp/tree/scripts/lib/"
  printf '#!/usr/bin/env bash\ntouch "%s/built"\n' "$tmp" > "$tmp/tree/scripts/build"
  chmod +x "$tmp/tree/scripts/build"
  mkdir -p "$tmp/m/Tovan"
  exec 8>>"$tmp/m.lock"
  flock 8
  if DEMO_ROOT="$tmp/m" "$tmp/tree/scripts/demo" > /dev/null 2> "$tmp/err"; then fail "the demo went on"; fi
  grep -q "is in use by another run" "$tmp/err" || fail "no reason given: $(cat "$tmp/err")"
  [ ! -e "$tmp/built" ] || fail "the refused demo built"
  [ -d "$tmp/m/Tovan" ] || fail "the machine in use was changed"
  exec 8>&-
  ;;
OnlyErrorRecordsCount)
  {
    printf '\xEF\xBB\xBF13.12.2026 10:00:00:001 [main] Info: start\r\n'
    printf '13.12.2026 10:00:01:002 [12] Info: TDBSysInfo: name\r\n'
    printf '    13.12.2026 10:00:02:003 [12] Error: a forged line, quoted\r\n'
    printf '13.12.2026 10:00:03:004 [12] Error: TDBConvertor.MakeBackup: real\r\n'
    printf '    its second line with Error: in it\r\n'
  } | iconv -f UTF-8 -t UTF-16LE > "$tmp/log.txt"
  errors=$(bash -c 'set -euo pipefail; here=$1 build=$2 root=$3; . "$here/scripts/lib/demo-machine.sh";
                    machine_error_records "$4"' machine "$src" "$bin" "$tmp/m" "$tmp/log.txt")
  [ "$errors" = "13.12.2026 10:00:03:004 [12] Error: TDBConvertor.MakeBackup: real" ] ||
    fail "error records: $errors"
  ;;
ADisabledServerIsNotStarted)
  mkdir -p "$tmp/m/Tovan"
  for s in FirebirdServerRuns FirebirdServerOff; do
    TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" create "$s" "/bin/sleep 600" >/dev/null
  done
  TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" config FirebirdServerOff start= disabled
  machine "$tmp/m" machine_start_servers > "$tmp/out" 2>&1 || fail "$(cat "$tmp/out")"
  for s in RUNS OFF; do
    sup=$(sed -n 's/^supervisor=//p' "$tmp/m/Tovan/services/FIREBIRDSERVER$s.state" 2>/dev/null || true)
    if [ -n "$sup" ]; then started+=("$sup"); fi
  done
  grep -q "FirebirdServerOff is disabled: not started" "$tmp/out" || fail "$(cat "$tmp/out")"
  TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" query FirebirdServerRuns | grep -q "^STATE *: Выполняется" ||
    fail "the enabled server was not started: $(TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" query FirebirdServerRuns)"
  ! TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" query FirebirdServerOff | grep -q "^STATE *: Выполняется" ||
    fail "the disabled server was started"
  TOVAN_MACHINE_ROOT="$tmp/m" "$bin/tools/tovan-sc" stop FirebirdServerRuns 30 >/dev/null || true
  ;;
*) fail "no case $case" ;;
esac
echo "passed: $case"
