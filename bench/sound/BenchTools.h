// SPDX-License-Identifier: MIT
// What the sound-path measuring tools share: the way out on an error, the key presses, and the
// PulseAudio streams they record and play through.
#pragma once

#include <X11/Xlib.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "MonitorRecorder.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// Each tool defines its own name, which starts every message it dies with.
extern const char* const toolName;

[[noreturn]] void die(const std::string& what);

// The front of both tools' command lines: SERVER KEYS [RUNS [WINDOW]].
struct KeyRuns {
    std::string server;
    std::string keys;
    int runs;
    Window focus; // 0 for none
};

// Dies with `usage` unless at least `needed` arguments are given.
KeyRuns keyRuns(int argc, char** argv, int needed, const char* usage, int defaultRuns);

// $DISPLAY, or the tool dies.
Display* openDisplay();

// Presses and releases KEYS (xdotool's names, "+" between held keys, e.g. "Return" or "alt+p"),
// into `focus` if it is not 0.
void press(Display* display, Window focus, const std::string& keys);

// The default sink's monitor of `server`, read as MonitorRecorder reads it.
MonitorRecorder::Stream defaultMonitor(const std::string& server, const char* clientName,
                                       const pa_sample_spec& format, uint32_t fragmentBytes);

// The floor's rate: Quavon's own.
constexpr int floorRate = 44100;

// A fresh playback stream, 44100 Hz 16-bit mono, buffered as Quavon's: a target length of
// `targetMs`, the rest left to the server.
pa_simple* openFloor(const std::string& server, uint64_t targetMs);

// Lets the floor play out, then closes it.
void closeFloor(pa_simple* out);

} // namespace bench
