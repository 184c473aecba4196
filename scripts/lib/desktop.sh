# Sourced: gives the current shell a display, a session bus and an unlocked keyring when it has
# none, so the real shell, Secret Service and GUI tests run headless. stop_desktop stops whatever it
# started; after setup.sh that happens by itself when the script ends, also when a step fails.
_desktop_pids=()

# Stops what start_desktop started, the last started first.
stop_desktop() {
  local i
  for ((i = ${#_desktop_pids[@]} - 1; i >= 0; i--)); do kill "${_desktop_pids[i]}" 2>/dev/null || true; done
  _desktop_pids=()
}

_desktop_started() {
  _desktop_pids+=("$1")
  if declare -F on_exit >/dev/null && ((${#_desktop_pids[@]} == 1)); then on_exit stop_desktop; fi
}

_desktop_fail() {
  if declare -F die >/dev/null; then die "$*"; fi
  echo "$*" >&2
  return 1
}

# Waits up to $2 tenths of a second for the command $1 to succeed.
_wait_for() {
  local check=$1 tenths=$2 _
  for _ in $(seq "$tenths"); do
    eval "$check" && return 0
    sleep 0.1
  done
  eval "$check"
}

_start_display() {
  local n pid
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    _desktop_started "$pid"
    if _wait_for "[[ -e /tmp/.X11-unix/X$n ]] || ! kill -0 $pid 2>/dev/null" 100 && kill -0 "$pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  _desktop_fail "no display: Xvfb did not start on any of :90 to :140"
}

_start_session_bus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) \
    || { _desktop_fail "the session bus (dbus-daemon) did not start"; return 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  _desktop_started "$(sed -n 2p <<<"$out")"
}

_secrets_service_up() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true
}

# A keyring daemon of our own, in the foreground so its process id is known from the start: it is
# stopped with the script even when it registers slowly (the first start on a machine creates the
# keyring, which takes a while) or never.
_start_keyring() {
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-runtime.XXXXXX)}
  chmod 700 "$XDG_RUNTIME_DIR"
  # A keyring folder of its own (never the user's) and a fixed password: the daemon creates the login
  # keyring there, unlocked and as the default collection, without asking anyone. An empty password
  # would create nothing.
  local keyrings=${TAVRIN_KEYRING_HOME:-${ROOT:-/tmp}/build/keyring-home} pid
  mkdir -p "$keyrings"
  printf 'tavrin' | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --foreground --components=secrets --unlock \
    >/dev/null 2>&1 &
  pid=$!
  _desktop_started "$pid"
  _wait_for "_secrets_service_up || ! kill -0 $pid 2>/dev/null" 300 || true
  kill -0 "$pid" 2>/dev/null \
    || { _desktop_fail "the keyring daemon (gnome-keyring-daemon) exited before it registered on the session bus"; return 1; }
  _secrets_service_up || { _desktop_fail "the keyring daemon did not register on the session bus within 30 s"; return 1; }
}

start_desktop() {
  if [[ -z "${DISPLAY:-}" ]]; then _start_display || return 1; fi
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then _start_session_bus || return 1; fi
  # NameHasOwner, not a call to the secrets service itself: such a call would let the bus start a
  # keyring daemon on its own, one without a login keyring, whose first store then waits for a prompt.
  if ! _secrets_service_up; then _start_keyring || return 1; fi
  return 0
}
