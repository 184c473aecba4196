#!/bin/bash
# Memory (PSS of the program and all its processes) in the real program by library size (0, 1,000, 10,000
# and 100,000 documents in 100 books; TAVRIN_BENCH_SIZES picks others), with a 100,000-word document open
# and typed in and after it, against a bare WebKitGTK page in the same run. Profiles come from
# bench/library/profiles.ts (kept in TAVRIN_BENCH_PROFILES). Runs build-bench/ (an optimised build with the
# test seams) when it is built, else build-test/; TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND point at others.
exec "$(dirname "$0")/../webdriverBench.sh" memory "$@"
