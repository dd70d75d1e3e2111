#!/usr/bin/env bash
# Sets up a Debian machine for Quavon, builds it, and starts it or runs its tests.
#   ./build.sh run              build and start Quavon
#   ./build.sh test             build and run every test
#   ./build.sh test --sanitize  the same in an AddressSanitizer + UBSan build
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libsdl2-dev libsndfile1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
    xvfb xdotool
    pulseaudio pulseaudio-utils libpulse-dev libxtst-dev
    desktop-file-utils appstream
    sox
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

command=${1:-}
preset=default
[ "${2:-}" = "--sanitize" ] && preset=sanitize

case "$command" in
run | test) ;;
*)
    echo "usage: $0 run | test [--sanitize]" >&2
    exit 2
    ;;
esac

install_missing
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

if [ "$command" = run ]; then
    exec "build/app/quavon"
fi
ctest --preset "$preset" -j "$(nproc)"
