// SPDX-License-Identifier: MIT
#include "ExactPitch.h"

#include "Oscillator.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr int32_t sampleRate = 44100;

} // namespace

int32_t exactWholeHertz(float frequencyHz) {
    const double f = frequencyHz;
    // The negated test also catches NaN.
    if (!(f >= 1.0 && f < sampleRate + 1.0)) {
        return 0;
    }
    return static_cast<int32_t>(f);
}

int32_t exactPeriodSamples(float frequencyHz) {
    const int32_t f = exactWholeHertz(frequencyHz);
    return f == 0 ? 0 : sampleRate / std::gcd(f, sampleRate);
}

int32_t exactPhase(float frequencyHz, int32_t index) {
    const int64_t phase = int64_t{index} * exactWholeHertz(frequencyHz) % sampleRate;
    // No caller passes a negative index; one would still get a phase within the cycle.
    return static_cast<int32_t>(phase < 0 ? phase + sampleRate : phase);
}

double exactOscillatorSample(int32_t waveType, float frequencyHz, int32_t index) {
    if (exactPeriodSamples(frequencyHz) == 0) {
        return 0.0;
    }
    const int32_t phase = exactPhase(frequencyHz, index);
    const double p = phase;
    switch (waveType) {
    case Sine:
        return std::sin((6.283185307179586 * p) / 44100.0);
    case Sawtooth:
        return ((p / 44100.0) - 0.5) * 2.0;
    case Square:
        return phase < 22050 ? 1.0 : -1.0;
    default:
        return 0.0;
    }
}

int32_t periodSamples(Pitch pitch, float frequencyHz) {
    return pitch == Pitch::Exact ? exactPeriodSamples(frequencyHz) : periodSamples(frequencyHz);
}

int32_t nextOscillatorIndex(Pitch pitch, int32_t index, float frequencyHz) {
    if (pitch != Pitch::Exact) {
        return nextOscillatorIndex(index, frequencyHz);
    }
    const int32_t period = exactPeriodSamples(frequencyHz);
    // As the whole-sample period's step: without a period the index stays at 0, and an index
    // past the period climbs on without overflowing.
    if (period <= 0 || index == period - 1 || index == std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return index + 1;
}

double oscillatorSample(Pitch pitch, int32_t waveType, float frequencyHz, int32_t index) {
    return pitch == Pitch::Exact ? exactOscillatorSample(waveType, frequencyHz, index)
                                 : oscillatorSample(waveType, frequencyHz, index);
}

double soundingFrequency(Pitch pitch, float frequencyHz) {
    if (pitch == Pitch::Exact) {
        return exactWholeHertz(frequencyHz);
    }
    const int32_t period = periodSamples(frequencyHz);
    return period == 0 ? 0.0 : 44100.0 / period;
}
