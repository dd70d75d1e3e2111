#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian machine for Quavon, builds it, and starts it or runs its tests.
#   ./build.sh run              build and start Quavon
#   ./build.sh test             build and run every test
#   ./build.sh test --sanitize  the same in an AddressSanitizer + UBSan build
# `test` also fuzzes the input path for a fixed number of runs (libFuzzer, build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins qt6-wayland libgl-dev
    libsdl2-dev libsndfile1-dev libcli11-dev libfontconfig-dev libwayland-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
    xvfb xdotool x11-utils openbox
    pulseaudio pulseaudio-utils libpulse-dev libxtst-dev
    weston dbus-daemon at-spi2-core python3-pyatspi qt6ct
    # weston brings PipeWire's client library, which SDL tries; without the client configuration
    # that every PipeWire desktop has, the library complains on stderr.
    pipewire-bin
    desktop-file-utils appstream
    sox
    help2man dpkg-dev lintian
    clang libclang-rt-14-dev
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

# The input check and the modulation under libFuzzer, from the seed corpus, for a fixed count:
# clang's fuzzer with ASan and UBSan, in a build of its own.
if [ "$preset" = default ]; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAVON_FUZZ=ON -DQUAVON_HARDENING=OFF >/dev/null
    cmake --build build-fuzz
    rm -rf build-fuzz/corpus && mkdir build-fuzz/corpus
    build-fuzz/tests/fuzz/quavon_input_fuzz -runs=50000 -print_final_stats=1 \
        build-fuzz/corpus tests/fuzz/corpus 2>build-fuzz/fuzz.log ||
        { tail -n 60 build-fuzz/fuzz.log >&2; exit 1; }
    grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz.log
fi
