// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GateLevels.h"
#include "RenderArguments.h"
#include "SoundFiles.h"

// quavon-render analyze IN.wav [--gate DB]...: the recording's length and levels, and how many of
// its samples open each gate asked for, counted exactly as modulate gates them.

// The report on a recording: its length, peak and RMS level, then one line per gate position.
std::string analysisText(const InputInfo& info, const LevelProfile& levels,
                         const std::vector<int>& gatePositions);

// One line of the report, e.g. "gate -30.0 dB: 95562 of 234662 samples open (40.72 %)".
std::string gateLine(int gatePosition, const GateShare& share);

struct AnalyzeOutcome {
    FileError error;      // the input was refused, or changed while it was read
    bool stopped = false; // `stop` said so before the end
    std::string report;   // when neither
};

// Reads the request's input as modulate opens it (WAV, FLAC or AIFF at 44100 Hz, 16-bit, mono,
// or "-" from standard input) and reports on it, for the gate positions asked for or, with none,
// for 0 down to -80 dB in steps of 10 dB; `stop` is asked between blocks.
AnalyzeOutcome analyze(const RenderRequest& request, const std::function<bool()>& stop = {});
