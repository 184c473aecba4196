#!/bin/sh
# The program without a display: one fatal line on standard error and exit status 101.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" 2>&1)
code=$?
printf '%s\n' "$out"
[ "$code" -eq 101 ] || { echo "exit status $code, expected 101"; exit 1; }
case "$out" in
  "failed to run Tavrin desktop shell: "*) exit 0 ;;
  *) echo "unexpected message"; exit 1 ;;
esac
