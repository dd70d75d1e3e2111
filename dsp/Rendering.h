// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ExactPitch.h"

// The one rendering loop of the oscillator. A rendering starts with the index at 0 and, for each
// sample, first advances the index and then takes the sample, so its first sample has index 1.
// Every producer of oscillator audio (Play, Export, Modulate, Preview) walks this loop, with the
// oscillator its pitch names.
class OscillatorRendering {
  public:
    OscillatorRendering(int32_t waveType, float frequencyHz,
                        Pitch pitch = Pitch::WholeSamplePeriod);

    // The next out.size() 16-bit samples of the rendering; successive calls continue it.
    void render(std::span<int16_t> out);

    // The index of the last sample rendered (0 before the first).
    int32_t index() const { return index_; }

  private:
    int32_t waveType_;
    float frequencyHz_;
    Pitch pitch_;
    int32_t period_;
    // The samples from index 1 on, wrapping back to index 0 and going on past the period, so that
    // the samples after index i start at table_[i] and run on for a long stretch without a wrap
    // test. Empty when the period is too long to keep (far below 1 Hz); render then works each
    // sample out directly.
    std::vector<int16_t> table_;
    int32_t index_ = 0;
};

// The length of Play's loop: trunc(periodSamples x f), whole periods of at most one second.
int32_t loopLength(float frequencyHz);
// The same for either oscillator. The exact tone's period divides 44100, so its loop is always
// one second of whole periods.
int32_t loopLength(float frequencyHz, Pitch pitch);
