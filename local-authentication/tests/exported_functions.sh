#!/usr/bin/env bash
# Checks the bridge module's dynamic symbols: it defines exactly the functions of the list, each as
# code, and nothing else.
# Usage: exported_functions.sh <module.so> <list of function names, one a line>
set -euo pipefail
module=$1
list=$2

# Every defined dynamic symbol as "<name> <type>".
defined=$(nm -D --defined-only "$module" | awk 'NF == 3 { print $3, $2 }' | LC_ALL=C sort)
expected=$(grep -v '^[[:space:]]*$' "$list" | LC_ALL=C sort)

status=0
missing=$(LC_ALL=C comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$defined" | awk '$2 == "T" { print $1 }'))
extra=$(LC_ALL=C comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$defined" | awk '{ print $1 }'))
if [[ -n "$missing" ]]; then
  printf 'not exported as functions by %s:\n%s\n' "$module" "$missing" >&2
  status=1
fi
if [[ -n "$extra" ]]; then
  printf 'exported by %s but not in the list:\n%s\n' "$module" "$extra" >&2
  status=1
fi
count=$(printf '%s\n' "$expected" | wc -l)
((status == 0)) && echo "$count functions exported, nothing else"
exit $status
