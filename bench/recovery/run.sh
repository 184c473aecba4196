#!/bin/bash
# What a SIGKILL of the real program (the test build, WebKitGTK, under Xvfb) loses of the typing, in documents of
# 0, 10,000 and 100,000 words: 30 kills per size at random moments, each followed by a start that opens the
# document again. Needs build-test/ (the program) and build/ (the backend stand-in), as scripts/test builds them;
# TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND point at other builds, TAVRIN_RECOVERY_KILLS and TAVRIN_RECOVERY_SIZES
# change the kills per size and the sizes.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT/bench/recovery"
NODE_PATH="$ROOT/mobile/node_modules" TAVRIN_WD_OUTPUT="${TAVRIN_WD_OUTPUT:-$ROOT/build/bench-recovery}" \
  "$ROOT/mobile/node_modules/.bin/playwright" test -c playwright.config.ts "$@"
