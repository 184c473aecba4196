#!/usr/bin/env bash
# Runs one command on a display of its own with a window manager (openbox): for tests that need
# keyboard focus, full screen or focus changes, which a shared display without one cannot give.
# Usage: with_window_manager.sh COMMAND [ARGS...]; ends with the command's exit status.
set -u
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT

for n in $(seq 150 250); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    [[ -e /tmp/.X11-unix/X$n ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$pid" 2>/dev/null; then
    pids+=("$pid")
    export DISPLAY=":$n"
    break
  fi
  wait "$pid" 2>/dev/null  # another run took this display first: try the next one
done
[[ ${#pids[@]} -gt 0 ]] || { echo "with_window_manager: no free display for Xvfb" >&2; exit 1; }

openbox >/dev/null 2>&1 &
pids+=($!)
# The window manager has taken over once the root window names its supporting check window; on a
# loaded machine that can take several seconds.
for _ in $(seq 400); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || { echo "with_window_manager: openbox did not start on $DISPLAY" >&2; exit 1; }

"$@"
