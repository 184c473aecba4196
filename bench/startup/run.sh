#!/usr/bin/env bash
# Builds what changed, then prints the shell's start-up beside a bare WebKitGTK program: the time
# to the page's first script and first paint, and the time of a warm scripts/run to the main window.
# Usage: bench/startup/run.sh [rounds]
SCRIPT_NAME="bench/startup/run.sh"
source "$(dirname "$0")/../../scripts/lib/setup.sh"
source "$ROOT/scripts/lib/desktop.sh"
setup_all
start_desktop
TAVRIN_BENCH_RUN_SCRIPT="$ROOT/scripts/run" "$ROOT/build/bin/tavrin-bench-startup" "$@"
