#!/usr/bin/env bash
# Makes a throwaway minisign key pair (key.pub, key.sec, no password) in the given folder. The
# secret key exists only for one test run and is never committed.
set -euo pipefail
cd "$1"
minisign -G -W -f -p key.pub -s key.sec >/dev/null
