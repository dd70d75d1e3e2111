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

ModulationRun::ModulationRun(int32_t wave, float frequency, float gateDb, uint32_t mix)
    : threshold(gateThreshold(gateDb)), mixPercent(mix), waveType(wave), frequencyHz(frequency),
      period_(steppingPeriod(periodSamples(frequency))) {
    const int32_t m = static_cast<int32_t>(mix);
    dryShare_ = (100.0 - m) / 100.0;
    const double wetShare = m / 100.0;
    std::vector<double> wet = buildPeriodTable<double>(period_, [&](int32_t i) {
        return (oscillatorSample(wave, frequency, i) * oscillatorAmplitude) * wetShare;
    });
    tableLength_ = wet.size();

    if (const std::optional<IntegerMix> integerMix = IntegerMix::forMix(threshold, m)) {
        std::vector<int16_t> floors(wet.size());
        std::vector<int16_t> fractions(wet.size());
        bool split = true;
        for (size_t j = 0; j < wet.size() && split; ++j) {
            split = splitWet(wet[j], floors[j], fractions[j]);
        }
        if (split) {
            integerMix_ = *integerMix;
            wetFloor_ = std::move(floors);
            wetFraction_ = std::move(fractions);
            return;
        }
    }
    wet_ = std::move(wet);
}

int16_t ModulationRun::processDirect(int16_t s) {
    index = nextOscillatorIndex(index, frequencyHz);
    const double oscillatorValue =
        magnitude(s) < threshold ? 0.0 : oscillatorSample(waveType, frequencyHz, index);
    return modulateSample(s, threshold, static_cast<int32_t>(mixPercent), oscillatorValue);
}

int16_t ModulationRun::processSample(int16_t s) {
    if (tableLength_ == 0 || index < 0 || index >= period_) {
        return processDirect(s);
    }
    // The wet value of the new index is the table's entry at the old one.
    const auto entry = static_cast<size_t>(index);
    index = index + 1 == period_ ? 0 : index + 1;
    if (wet_.empty()) {
        return mixSampleInteger(s, wetFloor_[entry], wetFraction_[entry], integerMix_);
    }
    return mixSampleDouble(s, wet_[entry], threshold, dryShare_);
}

void ModulationRun::process(std::span<const int16_t> in, std::span<int16_t> out) {
    const size_t total = std::min(in.size(), out.size());
    size_t done = 0;
    while (done < total) {
        if (tableLength_ == 0 || index < 0 || index >= period_) {
            out[done] = processDirect(in[done]);
            ++done;
            continue;
        }
        // From index on the wet values lie one after another in the table, up to its end.
        const size_t start = static_cast<size_t>(index);
        const size_t count = std::min(total - done, tableLength_ - start);
        if (wet_.empty()) {
            mixBlockInteger(in.data() + done, wetFloor_.data() + start, wetFraction_.data() + start,
                            out.data() + done, count, integerMix_);
        } else {
            mixBlockDouble(in.data() + done, wet_.data() + start, out.data() + done, count,
                           threshold, dryShare_);
        }
        done += count;
        index = static_cast<int32_t>((start + count) % static_cast<size_t>(period_));
    }
}
