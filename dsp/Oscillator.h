// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The oscillator: one period of a test waveform as a pure function of the index.

enum WaveType : int32_t {
    Sine = 0,
    Sawtooth = 1,
    Square = 2,
    // No radio of their own and no formula: these sound silent wherever the oscillator is used.
    Triangle = 3,
    Pulse = 4,
    Noise = 5,
};

inline constexpr double oscillatorAmplitude = 16384.0;

// trunc(44100 / f): the period in whole samples. 0 for a frequency that has no period
// (not positive, not finite, above 44100 Hz, or so far below 1 Hz that the period would not fit
// in 32 bits); such a frequency renders as silence.
int32_t periodSamples(float frequencyHz);

// The index step with wrap: 0 after periodSamples - 1, otherwise index + 1. Without a period the
// index stays at 0, and it never steps past the top of the 32-bit range.
int32_t nextOscillatorIndex(int32_t index, float frequencyHz);

// The waveform value in -1.0 .. 1.0 at an index of the period.
double oscillatorSample(int32_t waveType, float frequencyHz, int32_t index);

// trunc(value x 16384) as a 16-bit sample, the form playback and export use.
int16_t toSample16(double oscillatorValue);
