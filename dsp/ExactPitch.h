// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The two oscillators a producer can draw from, and the exact one itself.
//
// The whole-sample period (Oscillator.h) wraps its index after trunc(44100 / f) samples, so the
// tone sounds at 44100 / that period: 441 Hz for 440, 5512.5 Hz for 5000. The exact oscillator
// keeps the phase of the frequency itself: for output sample k of a rendering (k = 0, 1, ...)
// the phase is the whole number p = ((k + 1) x f) mod 44100, out of 44100 for a cycle, and the
// tone repeats exactly every 44100 / gcd(f, 44100) samples.
//
// Both share the rendering loop's index rule: the index starts at 0, steps before each sample
// and wraps after the last index of the period. For the exact oscillator index i has the phase
// (i x f) mod 44100, which is the phase of every output sample k with (k + 1) mod period == i.

enum class Pitch : uint8_t {
    WholeSamplePeriod, // the default
    Exact,
};

constexpr Pitch pitchFor(bool exactPitch) {
    return exactPitch ? Pitch::Exact : Pitch::WholeSamplePeriod;
}

// The whole hertz the exact oscillator sounds: trunc(f), or 0 for a frequency it cannot sound
// (below 1 Hz, above 44100 Hz, or not a number); that frequency renders as silence.
int32_t exactWholeHertz(float frequencyHz);

// 44100 / gcd(f, 44100): the exact tone's period in samples, at most 44100; 0 without one.
int32_t exactPeriodSamples(float frequencyHz);

// (index x f) mod 44100, the phase of an index; 0 without a period.
int32_t exactPhase(float frequencyHz, int32_t index);

// The exact waveform's value in -1.0 .. 1.0 at an index of its period:
//   sine      sin((6.283185307179586 x p) / 44100.0)
//   sawtooth  ((p / 44100.0) - 0.5) x 2.0
//   square    +1.0 if p < 22050, otherwise -1.0
//   any other 0.0
double exactOscillatorSample(int32_t waveType, float frequencyHz, int32_t index);

// Either oscillator, as the choice says. With Pitch::WholeSamplePeriod these are exactly
// periodSamples, nextOscillatorIndex and oscillatorSample of Oscillator.h.
int32_t periodSamples(Pitch pitch, float frequencyHz);
int32_t nextOscillatorIndex(Pitch pitch, int32_t index, float frequencyHz);
double oscillatorSample(Pitch pitch, int32_t waveType, float frequencyHz, int32_t index);

// The frequency that really sounds: 44100 / periodSamples for the whole-sample period, the
// whole hertz themselves for the exact oscillator; 0 for a frequency without a period.
double soundingFrequency(Pitch pitch, float frequencyHz);
