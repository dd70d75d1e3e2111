# Sourced by the sound benchmarks: a PulseAudio server and an X screen of their own in $work,
# as the end-to-end tests start them. Sets PULSE_ADDRESS, DISPLAY and the client environment.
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
    for _ in $(seq 200); do
        pactl --server="$PULSE_ADDRESS" info >/dev/null 2>&1 && return
        sleep 0.02
    done
    echo "pulseaudio did not come up" >&2
    exit 1
}

start_screen() {
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>/dev/null &
    screen_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.02
    done
    export DISPLAY=":$(head -1 "$work/display")"
}

# PipeWire with its PulseAudio server and its session manager, on its default graph (48 kHz;
# with no card the session manager puts up a dummy sink), and a session bus of their own.
start_pipewire() {
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    export PULSE_RUNTIME_PATH="$work/runtime/pulse"
    unset SDL_AUDIODRIVER PULSE_SERVER PIPEWIRE_REMOTE
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$work/bus" 2>/dev/null &
    bus_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/bus" ] && break
        sleep 0.01
    done
    export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")"
    env -u DISPLAY pipewire 2>"$work/pipewire.log" &
    pipewire_pid=$!
    for _ in $(seq 200); do
        [ -S "$work/runtime/pipewire-0" ] && break
        sleep 0.01
    done
    env -u DISPLAY wireplumber 2>"$work/wireplumber.log" &
    wireplumber_pid=$!
    env -u DISPLAY pipewire-pulse 2>"$work/pipewire-pulse.log" &
    pulse_pid=$!
    PULSE_ADDRESS="unix:$work/runtime/pulse/native"
    for _ in $(seq 300); do
        pactl --server="$PULSE_ADDRESS" list short sinks 2>/dev/null | grep -q . && return
        sleep 0.02
    done
    echo "PipeWire did not come up with a sink; see $work/*.log" >&2
    exit 1
}
