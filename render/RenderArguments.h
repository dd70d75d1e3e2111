#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command line of quavon-render: the settings of the window's Export... and Modulate...,
// given as options and checked against the ranges the window's controls allow.

struct RenderRequest {
    enum class Command { tone, modulate };
    Command command = Command::tone;
    int32_t waveType = 0;
    float frequencyHz = 0.0f; // a whole number of hertz
    uint32_t seconds = 0;     // tone only
    float gateDb = 0.0f;      // modulate only: the float the gate slider gives for its position
    uint32_t mixPercent = 0;  // modulate only: the wet share
    std::string inputPath;    // modulate only
    std::string outputPath;
};

struct ParsedArguments {
    enum class Outcome { run, help, refused };
    Outcome outcome = Outcome::refused;
    RenderRequest request; // when run
    std::string message;   // when refused: the whole text for the user
};

// The arguments after the program name. Every option takes its value as the next argument or
// after "=", so "--gate -12.5" reads as the gate value it looks like.
ParsedArguments parseRenderArguments(const std::vector<std::string>& arguments);

// The text of --help.
const char* renderUsage();
