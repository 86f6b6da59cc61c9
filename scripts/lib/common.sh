# Shared by scripts/run and scripts/test: package installation and the build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Compiler cache entries do not depend on where the clone lies, so a fresh clone in another
# folder reuses what earlier builds compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# Debian packages the build, the tests and the program need.
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  libxlsxwriter-dev fonts-liberation2
  cups cups-client printer-driver-cups-pdf libcups2-dev
  xvfb xauth curl wrk python3 python3-openpyxl
  xdg-utils chromium lintian
  libpq-dev postgresql openssl
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q
    as_root apt-get install -y -q "${missing[@]}"
  fi
}

jobs_count() { nproc 2>/dev/null || echo 2; }

# configure_build <dir> [cmake args...]: configure once, then build.
configure_build() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(jobs_count)"
}

# configure_targets <dir> "<targets>" [cmake args...]: configure once, then build only the
# named targets (and what they need).
configure_targets() {
  local dir=$1 targets=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  # shellcheck disable=SC2086 # the targets are a space-separated list
  cmake --build "$dir" -j "$(jobs_count)" --target $targets
}
