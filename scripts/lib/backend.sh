# Sourced by scripts/run after setup_all: starts the backend stand-in for this profile and points
# the web build at it. Needs ROOT, log and build_web from setup.sh.
_backend_pid=""
_backend_watch_pid=""

# The profile's data folder, as the shell chooses it.
_profile_data_dir() {
  printf '%s\n' "${TAVRIN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/com.holbek.tavrin}"
}

# Starts build/bin/tavrin-backend on 127.0.0.1 with its data under the profile's data folder and
# exports TAVRIN_BACKEND_URL. It prefers the port of the build settings' default address
# (http://localhost:3000), so the bundle built by setup_all already reaches it; when that port is
# taken it takes a free one, exports EXPO_PUBLIC_API_URL and rebuilds the bundle and the program,
# which embeds it. The stand-in stops when the calling script exits.
start_backend() {
  local binary="$ROOT/build/bin/tavrin-backend" data port url="" out
  [[ -x "$binary" ]] || { echo "start_backend: $binary is not built" >&2; return 1; }
  data="$(_profile_data_dir)/backend"
  mkdir -p "$data"
  out=$(mktemp /tmp/tavrin-backend.XXXXXX)
  for port in "${TAVRIN_BACKEND_PORT:-3000}" 0; do
    "$binary" --port "$port" --data "$data/backend.sqlite" --fonts "$ROOT/mobile/fonts" >"$out" 2>>"$data/backend.log" &
    _backend_pid=$!
    for _ in $(seq 100); do
      url=$(head -n 1 "$out")
      [[ -n "$url" ]] || ! kill -0 "$_backend_pid" 2>/dev/null && break
      sleep 0.05
    done
    [[ -n "$url" ]] && break
    wait "$_backend_pid" 2>/dev/null || true
    _backend_pid=""
  done
  rm -f "$out"
  [[ -n "$url" ]] || { echo "start_backend: the stand-in did not start (see $data/backend.log)" >&2; return 1; }
  export TAVRIN_BACKEND_URL="$url"
  log "backend stand-in at $url (data in $data)"

  local previous
  previous=$(trap -p EXIT | sed -e "s/^trap -- '\(.*\)' EXIT\$/\1/")
  trap "${previous:+$previous; }stop_backend" EXIT
  # A script that ends with exec never runs its EXIT trap; this watch stops the stand-in once the
  # script's process (then the program it became) is gone.
  local backend=$_backend_pid script=$$
  ( while kill -0 "$script" 2>/dev/null; do sleep 1; done; kill "$backend" 2>/dev/null ) >/dev/null 2>&1 &
  _backend_watch_pid=$!

  local built="${EXPO_PUBLIC_API_URL:-http://localhost:3000}"
  if [[ "${built##*:}" != "${url##*:}" ]]; then
    export EXPO_PUBLIC_API_URL="$url"
    build_web
    cmake --build "$ROOT/build" --parallel "$(nproc)" >/dev/null
  fi
}

# Stops the stand-in started by start_backend, if it still runs.
stop_backend() {
  [[ -n "$_backend_pid" ]] || return 0
  [[ -z "$_backend_watch_pid" ]] || kill "$_backend_watch_pid" 2>/dev/null || true
  kill "$_backend_pid" 2>/dev/null || true
  wait "$_backend_pid" 2>/dev/null || true
  _backend_pid=""
}
