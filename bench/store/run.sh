#!/bin/bash
# Builds the benchmark page and the Node runner, then runs both halves and prints the figures.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
VITE="node $ROOT/mobile/node_modules/vite/bin/vite.js"
$VITE build --config "$ROOT/bench/store/vite.config.mjs"
cd "$ROOT/mobile"
# The runner goes under mobile/node_modules so that its imports of the Node packages resolve there.
OUT="$ROOT/mobile/node_modules/.tavrin-bench-store"
$VITE build --config "$ROOT/bench/store/vite.config.mjs" --ssr "$ROOT/bench/store/run.ts" --outDir "$OUT"
# The shell half needs the program (target tavrin-bench-store-shell) and a display.
if [ -z "${TAVRIN_BENCH_STORE_SHELL:-}" ]; then
  for dir in build build-test; do
    if [ -x "$ROOT/$dir/bin/tavrin-bench-store-shell" ]; then TAVRIN_BENCH_STORE_SHELL="$ROOT/$dir/bin/tavrin-bench-store-shell"; break; fi
  done
fi
. "$ROOT/scripts/lib/desktop.sh"
start_desktop
trap stop_desktop EXIT
TAVRIN_ROOT="$ROOT" TAVRIN_BENCH_STORE_SHELL="${TAVRIN_BENCH_STORE_SHELL:-$ROOT/build/bin/tavrin-bench-store-shell}" node "$OUT/run.mjs"
