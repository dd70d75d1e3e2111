// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>

// The main window's three sliders, one definition each: the positions a slider has, its ticks and
// key steps, and how a position and the setting it stands for convert into each other. The
// window, what it tells a screen reader and quavon-render's options all go through these.

// A slider's positions, as the window sets them up.
struct SliderPositions {
    int lowest;
    int highest;
    int tickEvery;
    int arrowStep;
    int pageStep;

    // The position for any value, however far outside the range: the nearer end, as the slider
    // itself clamps. Not a number counts as the lowest. Inside, truncated toward zero.
    constexpr int clamped(double position) const {
        if (!(position > lowest))
            return lowest;
        if (!(position < highest))
            return highest;
        return static_cast<int>(position);
    }
};

// The frequency slider: one position is 0.01 Hz, and the frequency is its whole hertz, 1 to 5000.
struct FrequencyScale {
    static constexpr SliderPositions positions{100, 500000, 50000, 100, 1000};
    static constexpr int perHertz = 100;
    static constexpr int lowestHertz = positions.lowest / perHertz;
    static constexpr int highestHertz = positions.highest / perHertz;

    // The frequency a position gives: 44000 to 44099 all give 440.
    static float hertzAt(int position) {
        return static_cast<float>(std::trunc(position / double(perHertz)));
    }
    // The position for a frequency: its whole hertz times 100, clamped into the range.
    static int positionFor(double hertz) { return positions.clamped(std::trunc(hertz) * perHertz); }
};

// The gate slider, upside down: position 0 at the top is 0 dB, each one 0.1 dB lower, down to
// -80 dB at 800.
struct GateScale {
    static constexpr SliderPositions positions{0, 800, 100, 1, 10};
    static constexpr int perDecibel = 10;

    // The gate a position gives: 125 gives -12.5.
    static float decibelsAt(int position) {
        return static_cast<float>(-position / double(perDecibel));
    }
    // The position set up for a stored gate: its tenths below 0 dB, truncated toward zero (in the
    // field's float, as it is stored).
    static int positionFor(float decibels) {
        return positions.clamped(std::trunc(decibels * -float(perDecibel)));
    }
    // The position nearest to a gate asked for from outside (-12.5, or -2.9, which is not quite
    // 29 tenths in binary), clamped into the range.
    static int nearestPosition(double decibels) {
        return positions.clamped(std::round(-decibels * perDecibel));
    }
};

// The mix slider, upside down: position 0 at the top is all wet (100 %), 100 at the bottom all dry.
struct MixScale {
    static constexpr SliderPositions positions{0, 100, 10, 1, 10};
    static constexpr int allWet = 100;

    // The wet share a position gives: 30 gives 70.
    static uint32_t wetAt(int position) { return static_cast<uint32_t>(allWet - position); }
    // The dry share beside a wet share, as the dry readout shows it: 70 gives 30.
    static int dryBeside(uint32_t wetPercent) { return allWet - static_cast<int>(wetPercent); }
    // The position for a wet share, clamped into the range.
    static int positionFor(double wetPercent) { return positions.clamped(allWet - wetPercent); }
    // The position nearest to a wet share asked for from outside, clamped into the range.
    static int nearestPosition(double wetPercent) {
        return positions.clamped(allWet - std::round(wetPercent));
    }
};
