#!/bin/bash
# Runs the sync benchmark: program A writes 1,000 documents (about 5 MB of text) and sends them, then
# program B, on a profile of its own and the same emulated iCloud account, receives them. Prints both
# times and the ratio of B's receipt to A's local write (target: at most 3).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TAVRIN_BENCH_SYNC_SHELL:-}" ]; then
  for dir in build build-test; do
    if [ -x "$ROOT/$dir/bin/tavrin-bench-sync-shell" ]; then TAVRIN_BENCH_SYNC_SHELL="$ROOT/$dir/bin/tavrin-bench-sync-shell"; break; fi
  done
fi
[ -x "${TAVRIN_BENCH_SYNC_SHELL:-}" ] || { echo "build the target tavrin-bench-sync-shell first" >&2; exit 1; }
WORK=$(mktemp -d)
. "$ROOT/scripts/lib/desktop.sh"
start_desktop
trap 'stop_desktop; rm -rf "$WORK"' EXIT
step() {  # device step
  # The start-up update check stays on this machine: nothing listens on the discard port.
  env ASAN_OPTIONS=detect_leaks=0 TAVRIN_TEST_CONNECT_TO=::127.0.0.1:9 TAVRIN_DATA_DIR="$WORK/profile-$1" TAVRIN_CLOUDKIT_DIR="$WORK/cloud" \
    TAVRIN_CLOUDKIT_USER=bench@example.com TAVRIN_ICLOUD_SYNC_DEVICE="$1" TAVRIN_ICLOUD_SYNC_STEP="$2" \
    "$TAVRIN_BENCH_SYNC_SHELL" | grep '^{' | tail -1
}
WRITTEN=$(step a write)
RECEIVED=$(step b receive)
node -e '
const written = JSON.parse(process.argv[1]);
const received = JSON.parse(process.argv[2]);
for (const result of [written, received]) if (result.error) { console.error(result.error); process.exit(1); }
const ok = received.documents === 1000 && received.characters === written.characters;
console.log(`A wrote 1,000 documents (${written.characters} characters) into its local store in ${written.writeMs.toFixed(0)} ms`
  + ` and sent them in ${written.sendMs.toFixed(0)} ms`);
console.log(`B received ${received.documents} documents (${received.characters} characters) in ${received.receiveMs.toFixed(0)} ms`);
console.log(`ratio (receive / local write): ${(received.receiveMs / written.writeMs).toFixed(2)} (target: at most 3)`);
if (!ok) { console.error("B did not receive every document"); process.exit(1); }
' "$WRITTEN" "$RECEIVED"
