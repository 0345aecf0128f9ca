# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Sourced, not run.

QUORREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QUORREL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev libgl-dev
  libgtest-dev librsvg2-bin
  libexif-dev libjpeg-dev libheif-dev libtag1-dev libmediainfo-dev zlib1g-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-noto-cjk fonts-noto-color-emoji
  rename mmv
)
QUORREL_MIN_NODE_MAJOR=20

say() { printf 'quorrel: %s\n' "$*" >&2; }

# The packages of QUORREL_PACKAGES and of the arguments that are not installed.
missing_packages() {
  local package
  for package in "${QUORREL_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      printf '%s\n' "$package"
  done
}

node_is_usable() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 &&
    [ "$(node -p 'process.versions.node.split(".")[0]')" -ge "$QUORREL_MIN_NODE_MAJOR" ]
}

# Installs QUORREL_PACKAGES, and the packages given as arguments, when missing.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  node_is_usable || missing+=(nodejs npm)
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      say "these packages are missing; install them, then run this again:"
      printf 'sudo apt-get update && sudo apt-get install -y --no-install-recommends %s\n' "${missing[*]}" >&2
      exit 1
    fi
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    # Wait for another apt run on the machine rather than fail at once.
    apt-get install -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends "${missing[@]}" >/dev/null
  fi
  if ! node_is_usable; then
    say "Node.js $QUORREL_MIN_NODE_MAJOR or newer is needed; found $(node --version 2>/dev/null || echo none)"
    exit 1
  fi
  (
    cd "$QUORREL_ROOT"
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
      say "installing the page's packages (npm ci)"
      npm ci --no-audit --no-fund --loglevel=error
    fi
  )
}

build_page_files() {
  say "building the page files"
  (cd "$QUORREL_ROOT" && npm run --silent build:web -- --logLevel warn)
}

configure_build() {
  cmake -S "$QUORREL_ROOT" -B "$QUORREL_ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
}

build_all() {
  build_page_files
  say "building the program"
  configure_build
  cmake --build "$QUORREL_ROOT/build"
}

# Starts Xvfb on a free display when there is none; sets DISPLAY and
# QUORREL_XVFB_PID.
ensure_display() {
  QUORREL_XVFB_PID=""
  [ -n "${DISPLAY:-}" ] && return 0
  local number
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    QUORREL_XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$number" ] && break
      sleep 0.1
    done
    export DISPLAY=":$number"
    return 0
  done
  say "no free display number for Xvfb"
  exit 1
}

stop_display() {
  [ -n "${QUORREL_XVFB_PID:-}" ] && kill "$QUORREL_XVFB_PID" 2>/dev/null
  return 0
}
