# The emulated machine of scripts/demo, scripts/demo-window and bench/run
# (sourced by them, under set -euo pipefail): a machine root made afresh, a
# Firebird 3 kit installed and started as the service
# FirebirdServerDefaultInstance on a free port (never 3050), the program in
# Tovan/Convertor, and the download server of the built kits and browser
# runtime that the program fetches its client library (and its help window's
# browser) from.
#
# One run at a time uses a machine: it holds an flock on <root>.lock from
# machine_lock to its end (beside the folder, which is deleted and made afresh
# under it), and a second run on the same folder refuses. The lock is the
# script's fd 9; the download server and the program's window do not inherit
# it (a browser the window opens would keep it for good). What a run starts
# outside the service manager is recorded in <root>/demo.pids as "pid
# start-time name": a later run stops exactly those of them that still run
# (their run was killed), and before it deletes the machine its services, by
# the pids of their own state files (tovan-sc stop). Nothing is ever stopped
# by its name.
#
# The sourcing script sets here (the source tree) and root (the machine root)
# first, build when not <here>/build. machine_install_fb3 sets kit and port.

root=$(realpath -m "$root")
build=${build:-"$here/build"}
sc="$build/tools/tovan-sc"
export TOVAN_MACHINE_ROOT="$root"
export ISC_USER=SYSDBA
export ISC_PASSWORD="${ISC_PASSWORD:-masterkey}"
serve_pid=""

# Takes the machine for the rest of the script, or refuses with nothing
# changed. Taking it again (machine_fresh after machine_lock) keeps it.
machine_lock() {
  if [ -n "${machine_locked:-}" ]; then return 0; fi
  mkdir -p "$(dirname "$root")"
  exec 9>>"$root.lock"
  if ! flock -n 9; then
    echo "The machine $root is in use by another run (scripts/demo, scripts/demo-window or bench/run):" \
      "it holds $root.lock. Nothing was changed; wait until that run ends, or give this one a folder of" \
      "its own (DEMO_ROOT=..., BENCH_ROOT=... for bench/run)." >&2
    exit 1
  fi
  machine_locked=1
  # A signal ends the script through its EXIT trap, which stops what it started.
  trap 'exit 129' HUP
  trap 'exit 143' TERM
}

# A process's start time (clock ticks since boot): with its pid, it tells the
# process from a later one that was given the same pid. Empty when it has
# ended (a zombie included).
machine_proc_start() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -r -a fields <<< "${stat##*) }"
  if [ "${fields[0]}" != Z ]; then echo "${fields[19]}"; fi
}

# Records a process of this run for the next run to stop.
machine_record() { # pid name
  echo "$1 $(machine_proc_start "$1") $2" >> "$root/demo.pids"
}

# Ends a recorded process if it is still the one recorded: TERM, KILL after a minute.
machine_stop_recorded() { # pid start-time name
  local _
  [ -n "$2" ] && [ "$(machine_proc_start "$1")" = "$2" ] || return 0
  echo "Stopping $3 (pid $1)" >&2
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 600); do
    [ "$(machine_proc_start "$1")" = "$2" ] || return 0
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
}

# The machine's services that have a state file (named in capitals).
machine_services() {
  local f
  for f in "$root"/Tovan/services/*.state; do
    if [ -f "$f" ]; then basename "$f" .state; fi
  done
}
# The service's supervisor ("pid start-time") as its own state file records
# it, while that process runs; empty when the service does not run.
machine_service_supervisor() { # NAME (in capitals)
  local pid="" start=""
  read -r pid start < <(sed -n 's/^supervisor=//p' "$root/Tovan/services/$1.state" 2>/dev/null) || true
  if [ -n "$start" ] && [ "$(machine_proc_start "$pid")" = "$start" ]; then echo "$pid $start"; fi
}
machine_stop_services() {
  local s
  for s in $(machine_services); do "$sc" stop "$s" 60 >/dev/null 2>&1 || true; done
}

# The machine's Firebird services that do not run are started, but for a
# disabled one (by the administrator or a failed conversion): it stays so.
machine_start_servers() {
  local s
  for s in $("$sc" list | awk '$1 ~ /^FirebirdServer/ {print $1}'); do
    if [ -n "$(machine_service_supervisor "${s^^}")" ]; then continue; fi
    if [ "$("$sc" query "$s" | sed -n 's/^START_TYPE *: //p')" = "Отключена" ]; then
      echo "The service $s is disabled: not started (the Firebird window shows it)"
      continue
    fi
    echo "Starting the service $s"
    "$sc" start "$s" 30 >/dev/null || echo "The service $s did not start (see above)" >&2
  done
}

# The error records of a program log (UTF-16LE): a record's first line only
# (a time stamp, the thread, then "Error:"); its further lines begin with four
# blanks and may quote anything.
machine_error_records() { # log
  iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//' |
    grep -E '^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9:]+ \[[^]]*\] Error: ' || true
}

machine_stop_download_server() {
  if [ -n "$serve_pid" ]; then
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
    serve_pid=""
  fi
}

# Stops what the machine started; runs at exit, also when a step failed.
machine_cleanup() {
  machine_stop_services
  machine_stop_download_server
}

# What earlier runs recorded and still runs: left by a run that was killed
# (SIGKILL) before it could stop it.
machine_stop_previous_processes() {
  local pid start name
  if [ -f "$root/demo.pids" ]; then
    while read -r pid start name; do
      machine_stop_recorded "$pid" "$start" "the previous run's $name"
    done < "$root/demo.pids"
    rm -f "$root/demo.pids"
  fi
}

# The previous machine's recorded processes and services stopped, its folder
# made afresh. Only a demo machine's folder (or an empty one) is deleted.
machine_fresh() {
  machine_lock
  if [ -d "$root" ] && [ -n "$(ls -A "$root")" ] && [ ! -d "$root/Tovan" ]; then
    echo "$root is not a demo machine (it has no Tovan folder): not deleting it" >&2
    exit 1
  fi
  machine_stop_previous_processes
  if [ -d "$root/Tovan/services" ]; then
    echo "Stopping the previous machine's services" >&2
    machine_stop_services
  fi
  rm -rf "$root"
  trap machine_cleanup EXIT
  mkdir -p "$root/opt/Firebird" "$root/Tovan/Convertor"
}

machine_free_port() {
  local p
  for p in $(seq 3051 3150); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "no free port in 3051-3150" >&2; exit 1
}

# The built Firebird 3 kit unzipped, given a free port, installed and started
# as a service; sets kit and port.
machine_install_fb3() {
  unzip -q "$build/fbkits/firebird_3_x64.zip" -d "$root/opt/Firebird"
  kit="$root/opt/Firebird/Firebird_3_x64"
  port=$(machine_free_port)
  sed -i "s/^#RemoteServicePort = 3050\$/RemoteServicePort = $port/" "$kit/firebird.conf"
  "$kit/instsvc" install -name DefaultInstance
  "$sc" start FirebirdServerDefaultInstance 30 >/dev/null
}

machine_install_program() {
  install -m 0755 "$build/converter/dbconvertor" "$build/tools/tovan-svchost" "$root/Tovan/Convertor/"
}

# Starts the download server and takes the TOVAN_DOWNLOAD_* settings it prints
# into the environment; returns once it is ready.
machine_serve_kits() {
  local line ready=""
  rm -f "$root/serve.fifo"
  mkfifo "$root/serve.fifo"
  "$build/tools/serve-kits" --dir "$root/download-server" --kits "$build/fbkits" --browser "$build/cefkit" \
    > "$root/serve.fifo" 9>&- &
  serve_pid=$!
  machine_record "$serve_pid" "download server"
  exec 4< "$root/serve.fifo"
  while read -r line <&4; do
    case "$line" in
      ready) ready=1; break ;;
      TOVAN_DOWNLOAD_*=*) export "${line?}" ;;
    esac
  done
  if [ -z "$ready" ]; then echo "The download server did not start" >&2; exit 1; fi
}
