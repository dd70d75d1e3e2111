#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Key to the first sample at the sink's monitor, for Play (Return and Alt+P) and Preview
# (Alt+R), 20 starts each, each paired with the floor: a fresh stream opened and fed by the
# measuring tool itself. Also key to silence for the stop. Needs a build (./build.sh).
#   [QUAVON=path/to/quavon] bench/sound/key-to-sound.sh [RUNS [LENGTH...]]
# Preview is measured on an input of each LENGTH (sox's notation: 1, 10:00, 1:00:00, ...
# seconds); 1 second when none is given. The inputs are made with sox in a temporary folder
# (a 3-hour input takes 950 MB there).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../../build"
runs=${1:-20}
lengths=("${@:2}")
[ ${#lengths[@]} -eq 0 ] && lengths=(1)
work=$(mktemp -d)
quavon_pid=""
trap 'kill $quavon_pid $server_pid $screen_pid 2>/dev/null; wait 2>/dev/null; cp "$work"/*.log /tmp/ 2>/dev/null; rm -rf "$work"' EXIT
source "$here/sound-server.sh"
start_pulseaudio 44100
start_screen
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
"${QUAVON:-$build/app/quavon}" >"$work/quavon.log" 2>&1 &
quavon_pid=$!
window=$(xdotool search --sync --name '^Quavon$' | head -1)
xdotool windowfocus --sync "$window"
tool="$build/bench/sound/quavon_key_to_sound"
echo "== Play, Return"
"$tool" "$PULSE_ADDRESS" Return "$runs" "$window" | tail -3
echo "== Play, Alt+P"
"$tool" "$PULSE_ADDRESS" alt+p "$runs" "$window" | tail -3
for length in "${lengths[@]}"; do
    take="$work/take-${length//:/-}.wav"
    # A sine of 440 Hz at half scale: the gate of the default settings opens on it at once.
    sox -n -r 44100 -b 16 -c 1 "$take" synth "$length" sine 440 vol 0.5
    xdotool key alt+s
    dialog=$(xdotool search --sync --name '^Open$' | head -1)
    xdotool windowfocus --sync "$dialog" type "$take"
    xdotool key Return
    sleep 0.5
    xdotool windowfocus --sync "$window"
    echo "== Preview, Alt+R, input of $length"
    "$tool" "$PULSE_ADDRESS" alt+r "$runs" "$window" | tail -3
    rm -f "$take"
done
