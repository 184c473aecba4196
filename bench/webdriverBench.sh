#!/bin/bash
# Runs the Playwright benchmark of bench/<name>/ against the real program, through the harness of the
# real-program tests: build-bench/ (an optimised build with the test seams) when it is built, else
# build-test/ (the program) with build/'s backend stand-in (or build-bench/'s); TAVRIN_WD_PROGRAM and
# TAVRIN_WD_BACKEND point at other builds. Usage: bench/webdriverBench.sh <name> [playwright arguments]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
name=$1
shift
cd "$ROOT/bench/$name"
if [[ -z "${TAVRIN_WD_PROGRAM:-}" && -x "$ROOT/build-bench/bin/tavrin" ]]; then export TAVRIN_WD_PROGRAM="$ROOT/build-bench/bin/tavrin"; fi
if [[ -z "${TAVRIN_WD_BACKEND:-}" && ! -x "$ROOT/build/bin/tavrin-backend" && -x "$ROOT/build-bench/bin/tavrin-backend" ]]; then
  export TAVRIN_WD_BACKEND="$ROOT/build-bench/bin/tavrin-backend"
fi
NODE_PATH="$ROOT/mobile/node_modules" TAVRIN_WD_OUTPUT="${TAVRIN_WD_OUTPUT:-$ROOT/build/bench-$name}" \
  "$ROOT/mobile/node_modules/.bin/playwright" test -c playwright.config.ts "$@"
