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
  if ! gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
      --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tavrin-runtime.XXXXXX)}
    chmod 700 "$XDG_RUNTIME_DIR"
    # An empty password creates and unlocks the login keyring without asking anyone.
    eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
  fi
}

stop_desktop() {
  local pid
  for pid in "${_desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pkill -u "$(id -u)" -f 'gnome-keyring-daemon --unlock' 2>/dev/null || true
}
