# SPDX-License-Identifier: MIT
# Sourced by the sound benchmarks: a PulseAudio server and an X screen of their own in $work,
# as the end-to-end tests start them. Sets PULSE_ADDRESS, DISPLAY and the client environment.

# Tries COMMAND up to TRIES times, DELAY seconds apart, until it succeeds; fails if it never does.
wait_until() { # tries delay command...
    local tries=$1 delay=$2
    shift 2
    for _ in $(seq "$tries"); do
        "$@" && return
        sleep "$delay"
    done
    return 1
}

# A session bus of our own: sets bus_pid and DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$work/bus" 2>/dev/null &
    bus_pid=$!
    wait_until 200 0.01 test -s "$work/bus" || true
    export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")"
}

start_pulseaudio() { # rate
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    cat >"$work/server.pa" <<PA
load-module module-null-sink sink_name=bench rate=$1 format=s16le channels=1 norewinds=1
set-default-sink bench
load-module module-native-protocol-unix auth-anonymous=1
PA
    echo "autospawn = no" >"$work/client.conf"
    export XDG_RUNTIME_DIR="$work/runtime" PULSE_RUNTIME_PATH="$work/runtime/pulse"
    export HOME="$work/home" PULSE_CLIENTCONFIG="$work/client.conf"
    unset SDL_AUDIODRIVER PULSE_SERVER
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: pulseaudio -n --file="$work/server.pa" \
        --system=false --daemonize=false --use-pid-file=false --exit-idle-time=-1 \
        --log-target=stderr --enable-memfd=false 2>"$work/pulseaudio.log" &
    server_pid=$!
    PULSE_ADDRESS="unix:$work/runtime/pulse/native"
    wait_until 200 0.02 pactl --server="$PULSE_ADDRESS" info >/dev/null 2>&1 && return
    echo "pulseaudio did not come up" >&2
    exit 1
}

start_screen() {
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>/dev/null &
    screen_pid=$!
    wait_until 200 0.02 test -s "$work/display" || true
    export DISPLAY=":$(head -1 "$work/display")"
}

has_sink() {
    pactl --server="$PULSE_ADDRESS" list short sinks 2>/dev/null | grep -q .
}

# PipeWire with its PulseAudio server and its session manager, on its default graph (48 kHz;
# with no card the session manager puts up a dummy sink), and a session bus of their own.
start_pipewire() {
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    export PULSE_RUNTIME_PATH="$work/runtime/pulse"
    unset SDL_AUDIODRIVER PULSE_SERVER PIPEWIRE_REMOTE
    start_session_bus
    env -u DISPLAY pipewire 2>"$work/pipewire.log" &
    pipewire_pid=$!
    wait_until 200 0.01 test -S "$work/runtime/pipewire-0" || true
    env -u DISPLAY wireplumber 2>"$work/wireplumber.log" &
    wireplumber_pid=$!
    env -u DISPLAY pipewire-pulse 2>"$work/pipewire-pulse.log" &
    pulse_pid=$!
    PULSE_ADDRESS="unix:$work/runtime/pulse/native"
    wait_until 300 0.02 has_sink && return
    echo "PipeWire did not come up with a sink; see $work/*.log" >&2
    exit 1
}
