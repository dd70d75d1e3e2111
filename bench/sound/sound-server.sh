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
