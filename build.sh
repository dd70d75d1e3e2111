#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian machine for Quavon, builds it, and starts it or runs its tests.
#   ./build.sh run              build and start Quavon
#   ./build.sh test             build and run every test
#   ./build.sh test --sanitize  the same in an AddressSanitizer + UBSan build
# `test` also fuzzes the input path for a fixed number of runs (libFuzzer, build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")"

# What building and running Quavon needs.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    # Qt's platform headers and Wayland's client library: a fixed-size window tells a Wayland
    # compositor its size itself.
    qt6-base-private-dev libwayland-dev
    libsdl2-dev libsndfile1-dev libcli11-dev libfontconfig-dev
    fonts-liberation2
    help2man
)
# What the tests, the benchmarks and the fuzzing need besides.
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils openbox
    pulseaudio pulseaudio-utils libpulse-dev libxtst-dev
    weston dbus-daemon at-spi2-core python3-pyatspi qt6ct
    # weston brings PipeWire's client library, which SDL tries; without the client configuration
    # that every PipeWire desktop has, the library complains on stderr.
    pipewire-bin
    desktop-file-utils appstream
    sox
    dpkg-dev lintian
    # A real recording (spoken words) for the tests of the level view.
    sound-theme-freedesktop
    # The small disk of the saving tests: made with mkfs.ext4, loop-mounted with mount.
    e2fsprogs mount
    clang libclang-rt-14-dev
)

install_missing() { # packages...
    local missing=()
    for p in "$@"; do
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
case "$command" in
run)
    install_missing "${run_packages[@]}"
    cmake --preset programs >/dev/null
    cmake --build --preset programs
    exec "build/app/quavon"
    ;;
test) ;;
*)
    echo "usage: $0 run | test [--sanitize]" >&2
    exit 2
    ;;
esac

preset=default
[ "${2:-}" = "--sanitize" ] && preset=sanitize
install_missing "${run_packages[@]}" "${test_packages[@]}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

# The input check and the modulation under libFuzzer, from the seed corpus, for a fixed count:
# clang's fuzzer with ASan and UBSan, in a build of its own.
if [ "$preset" = default ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    rm -rf build-fuzz/corpus && mkdir build-fuzz/corpus
    build-fuzz/tests/fuzz/quavon_input_fuzz -runs=50000 -print_final_stats=1 \
        build-fuzz/corpus tests/fuzz/corpus 2>build-fuzz/fuzz.log ||
        { tail -n 60 build-fuzz/fuzz.log >&2; exit 1; }
    grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz.log
fi
