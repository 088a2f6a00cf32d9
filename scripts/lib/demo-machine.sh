# The emulated machine of scripts/demo and bench/run (sourced by both, under
# set -euo pipefail): a machine root made afresh, a Firebird 3 kit installed
# and started as the service FirebirdServerDefaultInstance on a free port
# (never 3050), the program in Tovan/Convertor, and the download server of
# the built kits and browser runtime that the program fetches its client
# library (and its help window's browser) from.
#
# The sourcing script sets here (the source tree) and root (the machine root)
# first. machine_install_fb3 sets kit and port.

build="$here/build"
sc="$build/tools/tovan-sc"
export TOVAN_MACHINE_ROOT="$root"
export ISC_USER=SYSDBA
export ISC_PASSWORD="${ISC_PASSWORD:-masterkey}"
serve_pid=""

machine_services() { "$sc" list 2>/dev/null | awk '{print $1}' | grep '^FirebirdServer' || true; }
machine_stop_services() {
  local s
  for s in $(machine_services); do "$sc" stop "$s" 60 >/dev/null 2>&1 || true; done
}

# Stops what the machine started; runs at exit, also when a step failed.
machine_cleanup() {
  machine_stop_services
  if [ -n "$serve_pid" ]; then kill "$serve_pid" 2>/dev/null || true; fi
}

# The previous machine's services stopped and its folder made afresh.
machine_fresh() {
  if [ -d "$root/Tovan/registry" ]; then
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
  local line
  mkfifo "$root/serve.fifo"
  "$build/tools/serve-kits" --dir "$root/download-server" --kits "$build/fbkits" --browser "$build/cefkit" \
    > "$root/serve.fifo" &
  serve_pid=$!
  exec 4< "$root/serve.fifo"
  while read -r line <&4; do
    case "$line" in
      ready) break ;;
      TOVAN_DOWNLOAD_*=*) export "${line?}" ;;
    esac
  done
}
