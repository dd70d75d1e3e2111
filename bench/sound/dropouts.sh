#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Dropouts under PipeWire at 48 kHz: PipeWire, pipewire-pulse and WirePlumber of their own on
# their default graph, Quavon started with no SDL driver named, Play started and stopped by key
# RUNS times (default 200), each take of SECONDS (default 1.2) checked at the sink's monitor for
# holes and steps, and paired with the floor: a stream of the measuring tool's own with the
# target length Quavon asks for (FLOOR_MS=23 gives it SDL's own, one device buffer). Needs a
# build (./build.sh) and Debian's pipewire, pipewire-pulse and wireplumber.
#   [QUAVON=path/to/quavon] bench/sound/dropouts.sh [RUNS [SECONDS]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build"
runs=${1:-200}
seconds=${2:-1.2}
work=$(mktemp -d)
quavon_pid="" pulse_pid="" wireplumber_pid="" pipewire_pid="" bus_pid="" screen_pid=""
trap 'kill $quavon_pid $pulse_pid $wireplumber_pid $pipewire_pid $bus_pid $screen_pid 2>/dev/null
      wait 2>/dev/null; rm -rf "$work"' EXIT
source "$here/sound-server.sh"
start_pipewire
start_screen
pactl --server="$PULSE_ADDRESS" info | grep -E '^(Server Name|Default Sample|Default Sink)'
rate=$(pactl --server="$PULSE_ADDRESS" info | sed -n 's/^Default Sample Spec[a-z]*: .* \([0-9]*\)Hz$/\1/p')
# 441 Hz, whose period is a whole 100 samples: the loop is then one unbroken sine. (At 440 Hz
# the period is cut to 100 samples, a small step every 2.3 ms that the check would flag.)
mkdir -p "$XDG_CONFIG_HOME/Quavon"
printf '[Zeb%%20Info]\nzebWaveType=0\nzebFreq=441\n' >"$XDG_CONFIG_HOME/Quavon/quavon.ini"
export QT_QPA_PLATFORM=xcb
"${QUAVON:-$build/app/quavon}" >"$work/quavon.log" 2>&1 &
quavon_pid=$!
window=$(xdotool search --sync --name '^Quavon$' | head -1)
xdotool windowfocus --sync "$window"
"$build/bench/sound/quavon_dropouts" "$PULSE_ADDRESS" Return "$runs" "$window" "$seconds" "$rate" \
    "${FLOOR_MS:-46}"
