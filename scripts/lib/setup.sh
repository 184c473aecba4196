# Sourced by scripts/run and scripts/test: installs what a fresh Debian 12 machine lacks and builds
# the web bundle and the native program. Safe to run again; it only does what is missing or stale.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export ROOT

log() { printf '== %s\n' "$*" >&2; }

install_apt_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$ROOT/scripts/lib/apt-packages.txt"
  if ((${#missing[@]})); then
    log "installing Debian packages: ${missing[*]}"
    local sudo=""; [[ $(id -u) -ne 0 ]] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  command -v node >/dev/null || { echo "Node.js 20 or later is required" >&2; exit 1; }
}

# npm ci only when the lock file changed since the last install.
install_npm_packages() {
  local dir="$ROOT/mobile" stamp="$ROOT/mobile/node_modules/.tavrin-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    log "npm ci in mobile/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
}

# Local builds talk to the backend stand-in that scripts/run starts (HTTPS on loopback, port 3000), so
# the run and the tests build the same bundle; set these to build for another backend.
export EXPO_PUBLIC_API_URL="${EXPO_PUBLIC_API_URL:-https://127.0.0.1:3000}"
export EXPO_PUBLIC_WEB_URL="${EXPO_PUBLIC_WEB_URL:-https://127.0.0.1:3000}"

build_web() {
  log "building the web bundle"
  (cd "$ROOT/mobile" && npm run --silent build >/dev/null)
}

# build/ is the product (build/bin/tavrin); build-test/ adds the test seams and the sanitizers.
build_native() {
  local dir=$1; shift
  log "building native code in ${dir#$ROOT/}"
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}

setup_all() {
  install_apt_packages
  install_npm_packages
  build_web
  build_native "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=OFF
}
