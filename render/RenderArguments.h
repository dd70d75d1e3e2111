// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Settings.h"

// The command line of quavon-render: the settings of the window's Export..., Modulate..., Play
// and Preview, given as options and checked against the ranges the window's controls allow.

struct RenderRequest {
    enum class Command { tone, modulate, play, analyze };
    Command command = Command::tone;
    // The window's settings; each command fills the ones it uses: tone the wave, the frequency
    // and the length, modulate the wave, the frequency, the gate and the mix, play the wave and
    // the frequency, and the gate and the mix when it has an input.
    Settings settings;
    std::string inputPath;    // modulate and analyze, and play for the Preview loop; else empty
    std::string outputPath;   // tone and modulate; "-" is standard output
    uint32_t playSeconds = 0; // play: how long it sounds; 0 until it is interrupted
    bool quiet = false;       // no progress line, even on a terminal
    std::vector<int> gatePositions; // analyze: the gate slider's positions asked for, in order
};

struct ParsedArguments {
    enum class Outcome { run, help, version, refused };
    Outcome outcome = Outcome::refused;
    RenderRequest request; // when run
    // help and version: the text for stdout; refused: the whole text for the user, without the
    // last line end.
    std::string message;
};

// The arguments after the program name. Every option takes its value as the next argument or
// after "=", so "--gate -12.5" reads as the gate value it looks like.
ParsedArguments parseRenderArguments(const std::vector<std::string>& arguments);
