// SPDX-License-Identifier: MIT
#include "DirectFormula.h"

#include "Modulation.h"
#include "Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

// Works out expected samples, gate counts and sentences the slow way, one sample at a time, for
// tests to compare with the engine's output. Two oscillators are covered: one steps an index
// through nextOscillatorIndex from 0, the other computes its phase afresh from the sample's count.
// Both feed the same gate-and-mix rule, modulateSample. The index moves on before a sample is
// taken, so the first sample already lies one step into the wave.
std::vector<int16_t> renderDirect(int32_t waveType, float frequencyHz, size_t count) {
    std::vector<int16_t> out(count);
    int32_t index = 0;
    for (int16_t& sample : out) {
        index = nextOscillatorIndex(index, frequencyHz);
        sample = toSample16(oscillatorSample(waveType, frequencyHz, index));
    }
    return out;
}

std::vector<int16_t> modulateDirect(int32_t waveType, float frequencyHz, float gateDb,
                                    uint32_t mixPercent, std::span<const int16_t> input) {
    const int32_t threshold = gateThreshold(gateDb);
    std::vector<int16_t> out;
    out.reserve(input.size());
    int32_t index = 0;
    for (const int16_t s : input) {
        // The index moves on for closed samples too, so the oscillator keeps its phase while the
        // gate is shut.
        index = nextOscillatorIndex(index, frequencyHz);
        // The magnitude is taken in 32 bits because -32768 has no positive counterpart in 16.
        const bool open = (s < 0 ? -int32_t{s} : int32_t{s}) >= threshold;
        const double oscillatorValue = open ? oscillatorSample(waveType, frequencyHz, index) : 0.0;
        out.push_back(
            modulateSample(s, threshold, static_cast<int32_t>(mixPercent), oscillatorValue));
    }
    return out;
}

// The count is k + 1, so sample 0 has phase f, not 0. The remainder is taken in whole numbers,
// which keeps the phase exact however long the tone runs: at 440 Hz, k = 100 gives 101 x 440 =
// 44440, phase 340. The frequency must not be negative, as it is converted to an unsigned type.
double exactValueDirect(int32_t waveType, int32_t frequencyHz, uint64_t k) {
    const uint64_t p = ((k + 1) * static_cast<uint64_t>(frequencyHz)) % 44100;
    const double phase = static_cast<double>(p);
    switch (waveType) {
    case 0:
        return std::sin((6.283185307179586 * phase) / 44100.0);
    case 1:
        return ((phase / 44100.0) - 0.5) * 2.0;
    case 2:
        // Compared as whole numbers, so the half cycle falls exactly at 22050; phase 0 counts as
        // high.
        return p < 22050 ? 1.0 : -1.0;
    default:
        return 0.0;
    }
}

std::vector<int16_t> renderExactDirect(int32_t waveType, int32_t frequencyHz, size_t count) {
    std::vector<int16_t> out(count);
    for (size_t k = 0; k < count; ++k) {
        const double value = exactValueDirect(waveType, frequencyHz, k);
        // The cast drops the fraction towards zero: a sawtooth at phase 1000 gives -15640.96,
        // which becomes -15640, not -15641.
        out[k] = static_cast<int16_t>(static_cast<int32_t>(value * 16384.0));
    }
    return out;
}

std::vector<int16_t> modulateExactDirect(int32_t waveType, int32_t frequencyHz, float gateDb,
                                         uint32_t mixPercent, std::span<const int16_t> input) {
    const int32_t threshold = gateThreshold(gateDb);
    std::vector<int16_t> out;
    out.reserve(input.size());
    for (size_t k = 0; k < input.size(); ++k) {
        const int16_t s = input[k];
        const bool open = (s < 0 ? -int32_t{s} : int32_t{s}) >= threshold;
        const double oscillatorValue = open ? exactValueDirect(waveType, frequencyHz, k) : 0.0;
        out.push_back(
            modulateSample(s, threshold, static_cast<int32_t>(mixPercent), oscillatorValue));
    }
    return out;
}

uint64_t passedDirect(std::span<const int16_t> input, int gatePosition) {
    const int32_t threshold = gateThreshold(static_cast<float>(-gatePosition / 10.0));
    return static_cast<uint64_t>(std::count_if(input.begin(), input.end(), [&](int16_t s) {
        return modulateSample(s, threshold, 0, 0.0) != 0;
    }));
}

std::string shareSentenceDirect(std::span<const int16_t> input, int gatePosition) {
    const uint64_t open = passedDirect(input, gatePosition);
    // The share in hundredths of a percent, multiplied before dividing to keep the digits: 95562 x
    // 10000 / 234662 = 4072, shown as 40.72. Empty input counts as 0, which avoids a division by
    // zero.
    const uint64_t hundredths = input.empty() ? 0 : open * 10000 / input.size();
    char text[160];
    // The position is negated as an integer, so position 0 prints as 0.0 and not -0.0.
    std::snprintf(text, sizeof text,
                  "%llu.%02llu %% of the samples open the gate at %.1f dB (%llu of %zu)",
                  static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100), -gatePosition / 10.0,
                  static_cast<unsigned long long>(open), input.size());
    return text;
}

// The same seed repeats the same input within one standard library; the distribution's results may
// differ between libraries.
std::vector<int16_t> gateTestInput(int32_t threshold, size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    auto uniform = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(generator);
    };
    const int32_t t = std::clamp(threshold, 0, 32768);
    const int32_t edges[] = {t - 1, t, -t, -(t - 1), t + 1, -(t + 1), -32768, 32767, 0};
    std::vector<int16_t> input;
    input.reserve(count);
    while (input.size() < count) {
        const int kind = uniform(0, 3);
        const int32_t length = uniform(1, 400);
        for (int32_t k = 0; k < length && input.size() < count; ++k) {
            int32_t s = 0;
            switch (kind) {
            case 0:
                s = uniform(-32768, 32767);
                break;
            case 1:
                // With a threshold of 0 the range would run from 1 down to -1, which the
                // distribution does not allow, so zeros stand in.
                s = t > 0 ? uniform(-(t - 1), t - 1) : 0;
                break;
            case 2:
                s = edges[uniform(0, 8)];
                break;
            default:
                break;
            }
            // Edge values such as t + 1 can lie just outside 16 bits and are brought back to the
            // nearest end.
            input.push_back(static_cast<int16_t>(std::clamp(s, -32768, 32767)));
        }
    }
    return input;
}

// Test names may hold only letters, digits and underscores, so the decimal point has to go.
std::string frequencyName(float frequencyHz) {
    std::ostringstream text;
    text << frequencyHz << "Hz";
    std::string name = text.str();
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}
