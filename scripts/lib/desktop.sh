# Sourced: gives the current shell a display, a session bus and an unlocked keyring when it has none,
# so the real shell, Secret Service and GUI tests run headless. stop_desktop ends what it started.
_desktop_pids=()

start_desktop() {
  if [[ -z "${DISPLAY:-}" ]]; then
    local n
    for n in $(seq 90 140); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    _desktop_pids+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  fi
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    _desktop_pids+=("$(sed -n 2p <<<"$out")")
  fi
  # NameHasOwner, not a call to the secrets service itself: such a call would let the bus start a
  # keyring daemon on its own, one without a login keyring, whose first store then waits for a prompt.
  if ! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; then
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-runtime.XXXXXX)}
    chmod 700 "$XDG_RUNTIME_DIR"
    # A keyring folder of its own (never the user's) and a fixed password: the daemon creates the login
    # keyring there, unlocked and as the default collection, without asking anyone. An empty password
    # would create nothing.
    local keyrings=${TAVRIN_KEYRING_HOME:-${ROOT:-/tmp}/build/keyring-home}
    mkdir -p "$keyrings"
    printf 'tavrin' | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --components=secrets --unlock \
      >/dev/null 2>&1 || true
    local pid=""
    for _ in $(seq 50); do
      pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null \
        | sed -n 's/.*uint32 \([0-9]*\).*/\1/p')
      [[ -n "$pid" ]] && break
      sleep 0.1
    done
    [[ -n "$pid" ]] && _desktop_pids+=("$pid")
  fi
}

stop_desktop() {
  local pid
  for pid in "${_desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
