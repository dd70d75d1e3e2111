// SPDX-License-Identifier: MIT
#include "Modulation.h"

#include "Oscillator.h"
#include "PeriodTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t magnitude(int16_t s) {
    const int32_t value = s;
    return value < 0 ? -value : value;
}

// modulateSample with the wet part (o x 16384) x (m / 100) already worked out; dryShare is
// (100 - m) / 100. Both sides of the gate are computed and a mask picks one, so that the loop
// below has no branch and vectorises.
inline int16_t mixWithWet(int16_t s, double wet, int32_t threshold, double dryShare) {
    const int32_t dry = static_cast<int32_t>(dryShare * s);
    const int32_t sum = static_cast<int32_t>(wet + dry);
    const int32_t open = -static_cast<int32_t>(magnitude(s) >= threshold);
    return static_cast<int16_t>(sum & open);
}

// The one loop the engine spends its time in. The compiler vectorises it; an AVX2 build of it,
// picked when the program starts on a processor that has AVX2, is a fifth faster than SSE2's.
// ThreadSanitizer's build has the one build only: the pick runs while the program is loaded,
// before the sanitizer's run time is set up, and instrumented it crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void mixBlock(const int16_t* in, const double* wet, int16_t* out, size_t count, int32_t threshold,
              double dryShare) {
    for (size_t k = 0; k < count; ++k) {
        out[k] = mixWithWet(in[k], wet[k], threshold, dryShare);
    }
}

} // namespace

int32_t gateThreshold(float gateDb) {
    const double level = std::pow(10.0, static_cast<double>(gateDb) / 20.0) * 32768.0;
    // Only a gate far above 0 dB (or NaN) gets here; it stays closed for every sample.
    if (!(level < 2147483648.0)) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(level);
}

int16_t modulateSample(int16_t s, int32_t threshold, int32_t mixPercent, double oscillatorValue) {
    if (magnitude(s) < threshold) {
        return 0;
    }
    const int32_t dry = static_cast<int32_t>(((100.0 - mixPercent) / 100.0) * s);
    const double sum = (oscillatorValue * oscillatorAmplitude) * (mixPercent / 100.0) + dry;
    return static_cast<int16_t>(static_cast<int32_t>(sum));
}

ModulationRun::ModulationRun(int32_t wave, float frequency, float gateDb, uint32_t mix, Pitch pitch)
    : threshold_(gateThreshold(gateDb)), mixPercent_(mix), waveType_(wave), frequencyHz_(frequency),
      pitch_(pitch), period_(steppingPeriod(periodSamples(pitch, frequency))),
      dryShare_((100.0 - static_cast<int32_t>(mix)) / 100.0),
      wet_(buildPeriodTable<double>(period_, [&](int32_t i) {
          return (oscillatorSample(pitch, wave, frequency, i) * oscillatorAmplitude) *
                 (static_cast<int32_t>(mix) / 100.0);
      })) {}

int16_t ModulationRun::processSample(int16_t s) {
    if (wet_.empty()) {
        index_ = nextOscillatorIndex(pitch_, index_, frequencyHz_);
        const double oscillatorValue =
            magnitude(s) < threshold_ ? 0.0
                                      : oscillatorSample(pitch_, waveType_, frequencyHz_, index_);
        return modulateSample(s, threshold_, static_cast<int32_t>(mixPercent_), oscillatorValue);
    }
    // The wet value of the new index is the table's entry at the old one.
    const double wet = wet_[static_cast<size_t>(index_)];
    index_ = index_ + 1 == period_ ? 0 : index_ + 1;
    return mixWithWet(s, wet, threshold_, dryShare_);
}

void ModulationRun::process(std::span<const int16_t> in, std::span<int16_t> out) {
    const size_t total = std::min(in.size(), out.size());
    if (wet_.empty()) {
        for (size_t k = 0; k < total; ++k) {
            out[k] = processSample(in[k]);
        }
        return;
    }
    for (size_t done = 0; done < total;) {
        // From the index on the wet values lie one after another in the table, up to its end.
        const auto start = static_cast<size_t>(index_);
        const size_t count = std::min(total - done, wet_.size() - start);
        mixBlock(in.data() + done, wet_.data() + start, out.data() + done, count, threshold_,
                 dryShare_);
        done += count;
        index_ = static_cast<int32_t>((start + count) % static_cast<size_t>(period_));
    }
}
