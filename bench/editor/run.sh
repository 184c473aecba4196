#!/bin/bash
# Keystroke to paint in the real program (WebKitGTK, under Xvfb) in documents of 1,000, 10,000 and
# 100,000 words against an empty document, the opening of the 100,000-word document against the
# 1,000-word one, then 30 s of typing into the 100,000-word document with autosave on and the longest
# main-thread task. Runs build-bench/ (an optimised build with the test seams) when it is built, else
# build-test/ (the test build, as scripts/test builds it), with build/'s backend stand-in;
# TAVRIN_WD_PROGRAM and TAVRIN_WD_BACKEND point at other builds.
exec "$(dirname "$0")/../webdriverBench.sh" editor "$@"
