# Sourced by scripts/run after setup_all: starts the backend stand-in for this profile and points
# the web build at it. Needs setup.sh (ROOT, log, step, die, on_exit, build_web, build_native).
_backend_pid=""
_backend_watch_pid=""

# The profile's data folder, as the shell chooses it.
_profile_data_dir() {
  printf '%s\n' "${TAVRIN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/com.holbek.tavrin}"
}

# A certificate for the stand-in's HTTPS on loopback, made once per profile and again shortly before
# it expires. Prints the folder holding server.pem and server.key.
_loopback_certificate() {
  local folder=$1
  mkdir -p "$folder"
  if ! openssl x509 -checkend 86400 -noout -in "$folder/server.pem" >/dev/null 2>&1 || [[ ! -f "$folder/server.key" ]]; then
    log "making the stand-in's loopback certificate in $folder"
    step "making the stand-in's certificate" bash "$ROOT/scripts/lib/make_certificate.sh" --days 90 "$folder" localhost 127.0.0.1 >&2
  fi
  printf '%s\n' "$folder"
}

# Starts build/bin/tavrin-backend over HTTPS on 127.0.0.1, with its data and certificate under the
# profile's data folder, exports TAVRIN_BACKEND_URL, and TAVRIN_LOOPBACK_CERT so the program trusts
# that certificate for loopback hosts (the page's policy allows only https: connections). It prefers
# port 3000 and takes a free one when that is taken. When the web build's addresses
# (EXPO_PUBLIC_API_URL, and EXPO_PUBLIC_WEB_URL for the site's "app-version.json") are not the
# stand-in's, it exports them and rebuilds the bundle and the program, which embeds it. The stand-in
# stops when the calling script exits.
start_backend() {
  local binary="$ROOT/build/bin/tavrin-backend" data port url="" out tls
  [[ -x "$binary" ]] || die "the backend stand-in $binary is not built"
  data="$(_profile_data_dir)/backend"
  mkdir -p "$data"
  tls=$(_loopback_certificate "$data/tls")
  out=$(mktemp /tmp/tavrin-backend.XXXXXX)
  for port in "${TAVRIN_BACKEND_PORT:-3000}" 0; do
    "$binary" --port "$port" --data "$data/backend.sqlite" --fonts "$ROOT/mobile/fonts" --web "$ROOT/mobile/dist-web" \
      --tls-cert "$tls/server.pem" --tls-key "$tls/server.key" >"$out" 2>>"$data/backend.log" &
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
  [[ -n "$url" ]] || die "the backend stand-in did not start (see $data/backend.log)"
  export TAVRIN_BACKEND_URL="$url"
  export TAVRIN_LOOPBACK_CERT="$tls/server.pem"
  log "backend stand-in at $url (data in $data)"

  on_exit stop_backend
  # A script that ends with exec never runs its clean-ups; this watch stops the stand-in once the
  # script's process (then the program it became) is gone.
  local backend=$_backend_pid script=$$
  ( while kill -0 "$script" 2>/dev/null; do sleep 1; done; kill "$backend" 2>/dev/null ) >/dev/null 2>&1 &
  _backend_watch_pid=$!

  # setup.sh builds for port 3000; another port needs the bundle and the program built again,
  # unless the caller keeps the build as it is (TAVRIN_RUN_KEEP_BUILD=1: the page then talks to
  # port 3000, where no stand-in of this profile answers).
  if [[ "$EXPO_PUBLIC_API_URL" != "$url" || "$EXPO_PUBLIC_WEB_URL" != "$url" ]]; then
    if [[ "${TAVRIN_RUN_KEEP_BUILD:-0}" == 1 ]]; then
      log "the stand-in runs at $url, but the web bundle keeps talking to $EXPO_PUBLIC_API_URL (TAVRIN_RUN_KEEP_BUILD)"
      return 0
    fi
    export EXPO_PUBLIC_API_URL="$url" EXPO_PUBLIC_WEB_URL="$url"
    build_web
    build_native "$ROOT/build" "${product_build_options[@]}"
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
