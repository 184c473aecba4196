#!/bin/sh
# Builds the benchmark page and the Node runner, then runs both halves and prints the figures.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
VITE="node $ROOT/mobile/node_modules/vite/bin/vite.js"
$VITE build --config "$ROOT/bench/store/vite.config.mjs"
cd "$ROOT/mobile"
# The runner goes under mobile/node_modules so that its imports of the Node packages resolve there.
OUT="$ROOT/mobile/node_modules/.tavrin-bench-store"
$VITE build --config "$ROOT/bench/store/vite.config.mjs" --ssr "$ROOT/bench/store/run.ts" --outDir "$OUT"
TAVRIN_ROOT="$ROOT" node "$OUT/run.mjs"
