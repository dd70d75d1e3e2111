#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The one rendering loop of the oscillator. A rendering starts with the index at 0 and, for each
// sample, first advances the index and then takes the sample, so its first sample has index 1.
// Every producer of oscillator audio (Play, Export, Modulate, Preview) walks this loop.
class OscillatorRendering {
  public:
    OscillatorRendering(int32_t waveType, float frequencyHz);

    // The next out.size() 16-bit samples of the rendering; successive calls continue it.
    void render(std::span<int16_t> out);

  private:
    std::vector<int16_t> period_; // the 16-bit samples of one period, by index
    int32_t index_ = 0;
};

// The length of Play's loop: trunc(periodSamples x f), whole periods of at most one second.
int32_t loopLength(float frequencyHz);
