#!/usr/bin/env bash
# The first start of scripts/run as a new user makes it: a fresh profile and a fresh keyring folder,
# no display, no session bus. It must reach the main window (and quit with Ctrl+Q), build nothing
# when the tree is already built, and leave nothing running. Writes a JUnit report to $1; exits
# non-zero when a check failed.
set -u
report=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/tavrin-first-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

started=$(date +%s)
code=0
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR \
  TAVRIN_DATA_DIR="$work/profile" TAVRIN_KEYRING_HOME="$work/keyring" \
  TAVRIN_RUN_UNTIL_WINDOW=1 TAVRIN_RUN_KEEP_BUILD=1 TAVRIN_SCREENSHOT_DELAY=1 \
  timeout 300 bash "$root/scripts/run" >"$work/output" 2>&1 || code=$?
took=$(($(date +%s) - started))
output=$(cat "$work/output")

sleep 1  # what was told to stop has a moment to go
left=()
for environ in /proc/[0-9]*/environ; do
  if grep -qz "^TAVRIN_KEYRING_HOME=$work/keyring\$" "$environ" 2>/dev/null; then
    pid=${environ#/proc/}
    pid=${pid%/environ}
    left+=("$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
    kill "$pid" 2>/dev/null
  fi
done

cases=()
failures=0
check() {  # check NAME OK MESSAGE
  local name=$1 ok=$2 message=$3
  if [[ "$ok" == 1 ]]; then
    cases+=("<testcase classname=\"scripts.run\" name=\"$name\"/>")
  else
    failures=$((failures + 1))
    echo "first start: $name: FAILED: $message" >&2
    local escaped
    escaped=$(printf '%s' "$message" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g')
    cases+=("<testcase classname=\"scripts.run\" name=\"$name\"><failure message=\"failed\">$escaped</failure></testcase>")
  fi
}

reached=0
[[ $code -eq 0 ]] && grep -q '^== main window is up' <<<"$output" && reached=1
check "reaches the main window on a fresh profile and keyring, and quits with Ctrl+Q" "$reached" \
  "exit status $code after ${took}s; output:"$'\n'"$output"
rebuilt=$(grep -E '^== (building|configuring|npm ci|installing)' <<<"$output")
check "builds nothing when the tree is built" "$([[ -z "$rebuilt" ]] && echo 1 || echo 0)" "$rebuilt"
keyring=0
compgen -G "$work/keyring/keyrings/*.keyring" >/dev/null && keyring=1
check "makes its own keyring in the keyring folder it was given" "$keyring" \
  "no keyring file in $work/keyring/keyrings"
check "stops everything it started" "$([[ ${#left[@]} -eq 0 ]] && echo 1 || echo 0)" "still running: ${left[*]:-}"

{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo "<testsuites><testsuite name=\"first start of scripts/run\" tests=\"${#cases[@]}\" failures=\"$failures\">"
  printf '%s\n' "${cases[@]}"
  echo '</testsuite></testsuites>'
} >"$report"
echo "first start of scripts/run: ${took}s, $failures of ${#cases[@]} checks failed"
[[ $failures -eq 0 ]]
