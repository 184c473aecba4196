#!/bin/bash
# Memory (PSS of the program and all its processes) in the real program by library size (0, 1,000, 10,000
# and 100,000 documents in 100 books; TAVRIN_BENCH_SIZES picks others), with a 100,000-word document open
# and typed in and after it, against a bare WebKitGTK page in the same run. Profiles come from
# bench/library/profiles.ts (kept in TAVRIN_BENCH_PROFILES). Runs build-bench/ (an optimised build with the
# test seams) when it is built, else build-test/; TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND point at others.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT/bench/memory"
if [[ -z "${TAVRIN_WD_PROGRAM:-}" && -x "$ROOT/build-bench/bin/tavrin" ]]; then export TAVRIN_WD_PROGRAM="$ROOT/build-bench/bin/tavrin"; fi
if [[ -z "${TAVRIN_WD_BACKEND:-}" && ! -x "$ROOT/build/bin/tavrin-backend" && -x "$ROOT/build-bench/bin/tavrin-backend" ]]; then
  export TAVRIN_WD_BACKEND="$ROOT/build-bench/bin/tavrin-backend"
fi
NODE_PATH="$ROOT/mobile/node_modules" TAVRIN_WD_OUTPUT="${TAVRIN_WD_OUTPUT:-$ROOT/build/bench-memory}" \
  "$ROOT/mobile/node_modules/.bin/playwright" test -c playwright.config.ts "$@"
