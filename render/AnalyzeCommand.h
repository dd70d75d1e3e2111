// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GateLevels.h"
#include "SoundFiles.h"

// quavon-render analyze IN.wav [--gate DB]...: the recording's length and levels, and how many of
// its samples open each gate asked for, counted exactly as modulate gates them.

struct AnalyzeRequest {
    std::string inputPath;
    std::vector<int> gatePositions; // the gate slider's positions, in the order asked
};

struct ParsedAnalyze {
    bool ok = false;
    AnalyzeRequest request; // when ok
    std::string message;    // when not: the whole text for the user
};

// The arguments after "analyze". --help and --version are looked for before (they win over any
// mistake), as for the other commands.
ParsedAnalyze parseAnalyzeArguments(const std::vector<std::string>& arguments);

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

// Reads the input as modulate opens it (any linear PCM WAV file, every channel's samples) and
// reports on it; `stop` is asked between blocks.
AnalyzeOutcome analyze(const AnalyzeRequest& request, const std::function<bool()>& stop = {});
