# Sourced by scripts/run and scripts/test: installs what a fresh Debian 12 machine lacks and builds
# the web bundle and the native program. Safe to run again: it only does what is missing or stale.
# Every step that fails says which step it was; what the scripts start is stopped when they end.
set -eEuo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export ROOT
SCRIPT_NAME=${SCRIPT_NAME:-$(basename "$0")}

log() { printf '== %s\n' "$*" >&2; }

# Ends the script with one line that says what failed.
die() {
  printf '%s: %s\n' "$SCRIPT_NAME" "$*" >&2
  exit 1
}

# step DESCRIPTION COMMAND [ARGS...]: runs the command; when it fails, the script ends saying which
# step failed and how.
step() {
  local what=$1
  shift
  local code=0
  "$@" || code=$?
  ((code == 0)) || die "$what failed (exit status $code)"
}

# Clean-ups run when the script ends, however it ends, the last registered first.
_cleanups=()
on_exit() { _cleanups+=("$1"); }
_run_cleanups() {
  local i
  for ((i = ${#_cleanups[@]} - 1; i >= 0; i--)); do eval "${_cleanups[i]}" || true; done
  _cleanups=()
}
trap _run_cleanups EXIT
# Any other command that fails unexpectedly names itself before the script ends.
trap 'code=$?; printf "%s: %s (line %s of %s) failed with exit status %s\n" "$SCRIPT_NAME" "$BASH_COMMAND" "$LINENO" \
  "${BASH_SOURCE[0]#$ROOT/}" "$code" >&2' ERR
trap 'exit 130' INT
trap 'exit 143' TERM

install_apt_packages() {
  local wanted=() missing=() pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] || wanted+=("$pkg")
  done <"$ROOT/scripts/lib/apt-packages.txt"
  # One query for every package: a warm start must not pay a process per package.
  local -A installed=()
  while read -r pkg; do installed[$pkg]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
    awk '$4 == "installed" { print $1 }' || true)
  for pkg in "${wanted[@]}"; do
    [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    log "installing Debian packages: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo=sudo
    step "apt-get update" $sudo apt-get update -qq
    step "installing the Debian packages ${missing[*]}" \
      env DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
  command -v node >/dev/null || die "Node.js 20 or later is required and was not found"
}

# The languages the real-program tests start the program in: without their C library locale the toolkit and the
# web view fall back to English whatever LANG says.
test_locales=(en_US ko_KR)

install_test_locales() {
  local name sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  for name in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "$name.utf-\?8" && continue
    step "generating the locale $name.UTF-8" $sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
  done
}

# npm ci only when the lock file changed since the last install.
install_npm_packages() {
  local dir="$ROOT/mobile" stamp="$ROOT/mobile/node_modules/.tavrin-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    log "npm ci in mobile/"
    step "npm ci in mobile/" bash -c 'cd "$1" && npm ci --no-audit --no-fund --loglevel=error' _ "$dir"
    cp "$dir/package-lock.json" "$stamp"
  fi
}

# Local builds talk to the backend stand-in that scripts/run starts (HTTPS on loopback, port 3000), so
# the run and the tests build the same bundle; set these to build for another backend.
export EXPO_PUBLIC_API_URL="${EXPO_PUBLIC_API_URL:-https://127.0.0.1:3000}"
export EXPO_PUBLIC_WEB_URL="${EXPO_PUBLIC_WEB_URL:-https://127.0.0.1:3000}"
# Personal AI (the writer's own provider keys through the shell's relay) is part of this build.
export EXPO_PUBLIC_DEVICE_AI="${EXPO_PUBLIC_DEVICE_AI:-1}"

# What the web bundle is made from: every file of mobile/ but the installed packages, the output and
# the tests (the lock file stands for the packages), by path, size and modification time (reading
# the fonts' megabytes on every start would cost more than the check is worth), the build settings
# and the Node version.
web_inputs_hash() {
  {
    node --version
    env | grep '^EXPO_PUBLIC_' | LC_ALL=C sort
    (cd "$ROOT/mobile" && find . \( -path ./node_modules -o -path './dist-web*' \) -prune -o -type f \
      ! -name '*.test.ts' ! -name '*.test.tsx' -printf '%p %s %T@\n' | LC_ALL=C sort)
  } | sha1sum | cut -d' ' -f1
}

# Builds the web bundle into mobile/<out> (dist-web when not given) unless the one there was made
# from the same inputs.
build_web() {
  local out=${1:-dist-web}
  local stamp="$ROOT/mobile/$out/.tavrin-inputs" hash
  hash=$(web_inputs_hash)
  if [[ -f "$stamp" && "$(cat "$stamp")" == "$hash" ]]; then return 0; fi
  log "building the web bundle in mobile/$out"
  step "building the web bundle (npm run build in mobile/, into $out)" \
    bash -c 'cd "$1" && npm run --silent build -- --outDir "$2" >/dev/null' _ "$ROOT/mobile" "$out"
  printf '%s\n' "$hash" >"$stamp"
}

# build/ is the product (build/bin/tavrin); build-test/ adds the test seams and the sanitizers.
# CMake configures a tree once per set of options; ninja then rebuilds only what changed (and
# configures again by itself when a CMakeLists.txt changed).
build_native() {
  local dir=$1
  shift
  local options="$*" stamp="$dir/.tavrin-cmake-options"
  if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$options" ]]; then
    log "configuring native code in ${dir#$ROOT/}"
    step "configuring ${dir#$ROOT/} (cmake)" cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    printf '%s\n' "$options" >"$stamp"
  fi
  step "building ${dir#$ROOT/} (ninja)" _build_tree "$dir"
}

# Runs ninja in `dir`; says "building" (and shows ninja's lines) only once there is real work, so a
# tree that is up to date stays quiet.
_build_tree() {
  local dir=$1 announced=0 line
  nice cmake --build "$dir" --parallel "${TAVRIN_BUILD_JOBS:-$(nproc)}" 2>&1 | while IFS= read -r line; do
    if ((!announced)) && [[ "$line" == \[* && "$line" != *"Re-checking globbed directories"* ]]; then
      log "building native code in ${dir#$ROOT/}"
      announced=1
    fi
    if ((announced)) || [[ "$line" == *error* || "$line" == FAILED* ]]; then printf '%s\n' "$line" >&2; fi
  done
}

product_build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=OFF)

setup_all() {
  install_apt_packages
  install_test_locales
  install_npm_packages
  build_web
  build_native "$ROOT/build" "${product_build_options[@]}"
}
