// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The settings a run keeps between sessions, as the window's fields hold them. One struct carries
// them between the settings profile, the main window and the command line.
struct Settings {
    int32_t waveType = 0;
    float frequencyHz = 440.0f;     // whole hertz, 1 to 5000 once the controls have set it up
    uint32_t saveLengthSeconds = 3; // 1 to 60 once checked
    float gateDb = -80.0f;          // 0.0 down to -80.0 in steps of 0.1
    uint32_t mixPercent = 50;       // the wet share, 0 to 100
    bool exactPitch = false;        // the exact oscillator instead of the whole-sample period
};
