// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ExactPitch.h"

// The gate-and-mix rule of the modulator.

// trunc(10^(gateDb / 20) x 32768): the magnitude an input sample needs to open the gate.
int32_t gateThreshold(float gateDb);

// One output sample: 0 where |s| < threshold, else the dry share of s plus the oscillator value
// (at half of full scale) times the wet share. The oscillator value is not used when the gate
// stays closed.
int16_t modulateSample(int16_t s, int32_t threshold, int32_t mixPercent, double oscillatorValue);

// One pass of the rule over one input, from its first sample on. The settings, and the oscillator
// the pitch names, are fixed when the run is made.
class ModulationRun {
  public:
    ModulationRun(int32_t waveType, float frequencyHz, float gateDb, uint32_t mixPercent,
                  Pitch pitch = Pitch::WholeSamplePeriod);

    // The output of the next input sample. The oscillator index steps for every sample,
    // before the gate test, so the first sample uses index 1.
    int16_t processSample(int16_t s);

    // processSample over a block, in order: out[k] is the output of in[k]. out.size() == in.size().
    void process(std::span<const int16_t> in, std::span<int16_t> out);

    int32_t threshold() const { return threshold_; }
    uint32_t mixPercent() const { return mixPercent_; }
    int32_t waveType() const { return waveType_; }
    float frequencyHz() const { return frequencyHz_; }
    // The oscillator index of the last sample, 0 .. periodSamples - 1.
    int32_t index() const { return index_; }

  private:
    const int32_t threshold_;
    const uint32_t mixPercent_;
    const int32_t waveType_;
    const float frequencyHz_;
    const Pitch pitch_;
    const int32_t period_;
    const double dryShare_;
    // The wet part (o x 16384) x (m / 100) by index, laid out as the rendering's table. Empty
    // when the period is too long to keep; each sample is then worked out directly.
    const std::vector<double> wet_;
    int32_t index_ = 0;
};
