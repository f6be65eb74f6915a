# Shared set-up for scripts/run and scripts/test: installs the Debian packages
# the project needs (only those missing) and configures + builds one tree.
# Sourced, not run.

VO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VO_JOBS=$(nproc 2>/dev/null || echo 2)

# What building and running the window and vo take (xvfb-run for a machine
# without a display).
VO_RUN_PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev libgl-dev
    xvfb xauth
)
# What the tests, fuzz targets and benchmarks take on top.
VO_TEST_PACKAGES=(
    git
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    groff-base man-db desktop-file-utils
    imagemagick
)

# vo_install_packages PACKAGE...
vo_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# vo_build DIR [cmake options...]
vo_build() {
    local dir=$1
    shift
    cmake -S "$VO_ROOT" -B "$dir" "$@"
    cmake --build "$dir" -j "$VO_JOBS"
}
