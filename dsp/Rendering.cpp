// SPDX-License-Identifier: MIT
#include "Rendering.h"

#include "Oscillator.h"
#include "PeriodTable.h"

#include <algorithm>

// Renders the oscillator as 16-bit blocks and gives loop lengths in samples. The constructor
// tabulates a period, and render copies from that table or, without one, computes sample by
// sample. Both paths carry index_ forward, so successive blocks join.
OscillatorRendering::OscillatorRendering(int32_t waveType, float frequencyHz, Pitch pitch)
    : waveType_(waveType), frequencyHz_(frequencyHz), pitch_(pitch),
      period_(steppingPeriod(periodSamples(pitch, frequencyHz))) {
    table_ = buildPeriodTable<int16_t>(period_, [&](int32_t index) {
        return toSample16(oscillatorSample(pitch_, waveType_, frequencyHz_, index));
    });
}

void OscillatorRendering::render(std::span<int16_t> out) {
    if (table_.empty()) {
        for (int16_t& sample : out) {
            index_ = nextOscillatorIndex(pitch_, index_, frequencyHz_);
            sample = toSample16(oscillatorSample(pitch_, waveType_, frequencyHz_, index_));
        }
        return;
    }
    const size_t tableSize = table_.size();
    size_t done = 0;
    while (done < out.size()) {
        const size_t start = static_cast<size_t>(index_);
        // start is at most period_ - 1, so at least tableRun entries remain and the loop advances.
        // With period 100, a full first pass copies 8291 samples and leaves index_ at 91.
        const size_t count = std::min(out.size() - done, tableSize - start);
        std::copy_n(table_.data() + start, count, out.data() + done);
        done += count;
        index_ = static_cast<int32_t>((start + count) % static_cast<size_t>(period_));
    }
}

int32_t loopLength(float frequencyHz) {
    const int32_t period = periodSamples(frequencyHz);
    if (period <= 0) {
        return 0;
    }
    // 440 Hz has period 100, giving 44000 samples.
    return static_cast<int32_t>(static_cast<double>(period) * static_cast<double>(frequencyHz));
}

int32_t loopLength(float frequencyHz, Pitch pitch) {
    if (pitch != Pitch::Exact) {
        return loopLength(frequencyHz);
    }
    const int32_t period = exactPeriodSamples(frequencyHz);
    // The zero test must precede the division.
    return period <= 0 ? 0 : 44100 / period * period;
}
