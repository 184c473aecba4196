#!/bin/bash
# Launch to the bookshelf and library search in the real program, by library size (0, 1,000, 10,000 and
# 100,000 documents in 100 books; TAVRIN_BENCH_SIZES picks others). Profiles are written once through the
# program's own content store and kept in TAVRIN_BENCH_PROFILES (~/.cache/tavrin-bench-profiles). Runs
# build-bench/ (an optimised build with the test seams) when it is built, else build-test/;
# TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND point at other builds.
exec "$(dirname "$0")/../webdriverBench.sh" library "$@"
