// SPDX-License-Identifier: MIT
#pragma once

// A measure of a recorded tone: the least-squares fit of one sine with a constant term,
// x[n] ~ a cos(w n) + b sin(w n) + c, its frequency w found by Gauss-Newton steps from a
// zero-crossing count (the four-parameter sine fit). What the fit leaves is the tone's
// distortion and noise.

#include <cstdint>
#include <span>

struct ToneFit {
    double frequencyHz = 0;    // of the fitted sine
    double amplitude = 0;      // its peak, in the samples' units
    double offset = 0;         // the constant term
    double thdPlusNoiseDb = 0; // 10 log10(what the fit leaves / the fitted sine), both as power
};

ToneFit fitTone(std::span<const int16_t> samples, double sampleRate = 44100.0);
ToneFit fitTone(std::span<const double> samples, double sampleRate = 44100.0);
