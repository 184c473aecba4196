#!/bin/bash
# Keystroke to paint in the real program (the test build, WebKitGTK, under Xvfb) in documents of 1,000,
# 10,000 and 100,000 words against an empty document, then 30 s of typing into the 100,000-word
# document with autosave on and the longest main-thread task. Needs build-test/ (the program) and
# build/ (the backend stand-in), as scripts/test builds them; TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND
# point at other builds.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT/bench/editor"
NODE_PATH="$ROOT/mobile/node_modules" TAVRIN_WD_OUTPUT="${TAVRIN_WD_OUTPUT:-$ROOT/build/bench-editor}" \
  "$ROOT/mobile/node_modules/.bin/playwright" test -c playwright.config.ts "$@"
