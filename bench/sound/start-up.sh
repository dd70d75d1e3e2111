#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up: exec to the main window mapped, Quavon against a bare Qt 6 dialog with the same
# window flags, taken in turn (A B A B ...) on one X screen with a PulseAudio server and a
# session bus running, as on a desktop. A third column is the bare dialog with one line of text
# in it, which is what the fonts alone cost. Prints each run, the medians and the median of the
# pair ratios.
#   [QUAVON=path/to/quavon] bench/sound/start-up.sh [RUNS] [no-sound] [no-bus]
# With "no-sound" the sound server is left out, so Quavon finds no output and says so. With
# "no-bus" there is no session bus, so that every program that asks for one starts one
# (libdbus's autolaunch): SDL's audio start-up and Qt's accessibility each do.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build"
runs=${1:-20}
work=$(mktemp -d)
server_pid="" screen_pid="" bus_pid=""
trap 'kill $server_pid $screen_pid $bus_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$here/sound-server.sh"
if [[ " $* " == *" no-sound "* ]]; then
    mkdir -p "$work/runtime" "$work/home" && chmod 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
    unset SDL_AUDIODRIVER PULSE_SERVER
else
    start_pulseaudio 44100
fi
unset DBUS_SESSION_BUS_ADDRESS
if [[ " $* " != *" no-bus "* ]]; then
    start_session_bus
fi
start_screen
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
timer="$build/bench/sound/quavon_map_timer"
bare="$build/bench/sound/quavon_bare_dialog"
quavon=${QUAVON:-$build/app/quavon} # another build of it to compare with
"$timer" "$quavon" >/dev/null # warm the caches
"$timer" "$bare" >/dev/null
"$timer" "$bare" --label >/dev/null
printf '%4s %10s %10s %7s %10s\n' run quavon bare ratio labelled
: >"$work/pairs"
for run in $(seq "$runs"); do
    a=$("$timer" "$quavon")
    b=$("$timer" "$bare")
    c=$("$timer" "$bare" --label)
    r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')
    printf '%4d %10s %10s %7s %10s\n' "$run" "$a" "$b" "$r" "$c"
    echo "$a $b $r $c" >>"$work/pairs"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median: quavon $(cut -d' ' -f1 "$work/pairs" | median) ms, bare dialog" \
    "$(cut -d' ' -f2 "$work/pairs" | median) ms, ratio $(cut -d' ' -f3 "$work/pairs" | median);" \
    "with one label $(cut -d' ' -f4 "$work/pairs" | median) ms"
