// SPDX-License-Identifier: MIT
#include "Oscillator.h"

#include <cmath>
#include <limits>

int32_t periodSamples(float frequencyHz) {
    const double f = frequencyHz;
    // The negated test also catches NaN.
    if (!(f > 0.0)) {
        return 0;
    }
    const double period = 44100.0 / f;
    // A period too long for a 32-bit index (a positive frequency far below 1 Hz) counts as none,
    // so that the truncation below stays defined. Above 44100 Hz the quotient truncates to 0.
    if (!(period < 2147483648.0)) {
        return 0;
    }
    return static_cast<int32_t>(period);
}

int32_t nextOscillatorIndex(int32_t index, float frequencyHz) {
    const int32_t period = periodSamples(frequencyHz);
    // Without a period the index stays at 0. An index past the period never wraps back, so the
    // step must not overflow at the top of the 32-bit range either.
    if (period <= 0 || index == period - 1 || index == std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return index + 1;
}

double oscillatorSample(int32_t waveType, float frequencyHz, int32_t index) {
    if (periodSamples(frequencyHz) <= 0) {
        return 0.0;
    }
    const double f = frequencyHz;
    const double i = index;
    switch (waveType) {
    case Sine:
        return std::sin(((f * 6.283185308) / 44100.0) * i);
    case Sawtooth:
        return ((i / (44100.0 / f)) - 0.5) * 2.0;
    case Square: {
        const int32_t halfPeriod = static_cast<int32_t>(44100.0 / (f * 2.0));
        return index < halfPeriod ? 1.0 : -1.0;
    }
    default:
        return 0.0;
    }
}

int16_t toSample16(double oscillatorValue) {
    return static_cast<int16_t>(static_cast<int32_t>(oscillatorValue * oscillatorAmplitude));
}
