// SPDX-License-Identifier: MIT
#include "Oscillator.h"
#include "DirectFormula.h"
#include "Rendering.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

namespace {

// A wave type as part of a test name.
std::string waveName(int32_t waveType) {
    switch (waveType) {
    case Sine:
        return "Sine";
    case Sawtooth:
        return "Sawtooth";
    case Square:
        return "Square";
    case Triangle:
        return "Triangle";
    case Pulse:
        return "Pulse";
    case Noise:
        return "Noise";
    default:
        // A test name may hold only letters, digits and underscores, so the minus sign is spelled
        // out: -1 becomes WaveMinus1 and 7 becomes Wave7.
        return waveType < 0 ? "WaveMinus" + std::to_string(-waveType)
                            : "Wave" + std::to_string(waveType);
    }
}

// One point of a wave: the oscillator's value at an index within the period, already converted to
// 16 bits, where 1.0 stands at 16384.
struct SampleCase {
    int32_t waveType;
    float frequencyHz;
    int32_t index;
    int16_t expected;
};

// GoogleTest finds this overload by argument type and uses it in failure messages; without it the
// struct would show up as raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << "wave " << c.waveType << " at " << c.frequencyHz << " Hz, index " << c.index;
}

class DspOscillatorSample : public testing::TestWithParam<SampleCase> {};

TEST_P(DspOscillatorSample, Published) {
    const SampleCase& c = GetParam();
    EXPECT_EQ(toSample16(oscillatorSample(c.waveType, c.frequencyHz, c.index)), c.expected);
}

// The period at 440 Hz is cut to 100 samples, but the waves keep the exact slope. The sawtooth
// climbs 32768 x 440 / 44100 = 326.94 a sample, so index 1 gives -16057.06, cut to -16057, and
// index 99 gives 15982. The sine at index 99 is likewise -1259, short of a closed cycle. Triangle,
// Pulse, Noise and the unknown types -1 and 7 are silent.
INSTANTIATE_TEST_SUITE_P(
    , DspOscillatorSample,
    testing::Values(SampleCase{Sine, 440, 1, 1026}, SampleCase{Sine, 440, 2, 2048},
                    SampleCase{Sine, 440, 3, 3063}, SampleCase{Sawtooth, 440, 1, -16057},
                    SampleCase{Sawtooth, 440, 2, -15730}, SampleCase{Sawtooth, 440, 3, -15403},
                    SampleCase{Square, 440, 1, 16384}, SampleCase{Square, 440, 2, 16384},
                    SampleCase{Square, 440, 3, 16384}, SampleCase{Sine, 440, 99, -1259},
                    SampleCase{Sawtooth, 440, 99, 15982}, SampleCase{Sine, 440, 0, 0},
                    SampleCase{Sawtooth, 440, 0, -16384}, SampleCase{Triangle, 440, 1, 0},
                    SampleCase{Pulse, 440, 50, 0}, SampleCase{Noise, 440, 99, 0},
                    SampleCase{-1, 440, 3, 0}, SampleCase{7, 440, 3, 0}),
    [](const auto& info) {
        // Names must be unique within a suite; wave, frequency and index together tell the rows
        // apart.
        return waveName(info.param.waveType) + frequencyName(info.param.frequencyHz) + "Index" +
               std::to_string(info.param.index);
    });

// The period is in whole samples; squareThreshold is the first index at which the square is low.
struct PeriodCase {
    float frequencyHz;
    int32_t period;
    int32_t squareThreshold;
};

void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.frequencyHz << " Hz";
}

class DspOscillatorPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(DspOscillatorPeriod, PeriodAndSquareThreshold) {
    const PeriodCase& c = GetParam();
    EXPECT_EQ(periodSamples(c.frequencyHz), c.period);
    // Indices run from 0 to period - 1. At 5000 Hz, 44100 / 5000 = 8.82 gives a period of 8, so 6
    // steps to 7 and 7 steps back to 0.
    EXPECT_EQ(nextOscillatorIndex(c.period - 2, c.frequencyHz), c.period - 1);
    EXPECT_EQ(nextOscillatorIndex(c.period - 1, c.frequencyHz), 0);
    // High first, then low from the threshold on: its own truncation, not half the period.
    EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, 0), 1.0);
    EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.squareThreshold - 1), 1.0);
    // Together with the check one index earlier this pins the falling edge exactly: at 440 Hz
    // index 49 is high and 50 is low.
    EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.squareThreshold), -1.0);
    EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.period - 1), -1.0);
}

INSTANTIATE_TEST_SUITE_P(, DspOscillatorPeriod,
                         testing::Values(PeriodCase{1, 44100, 22050}, PeriodCase{13, 3392, 1696},
                                         PeriodCase{440, 100, 50}, PeriodCase{5000, 8, 4}),
                         [](const auto& info) { return frequencyName(info.param.frequencyHz); });

struct ConversionCase {
    // The value itself cannot name a test, as it may contain a minus sign and a point.
    const char* name;
    double value;
    int16_t expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.value;
}

class DspOscillatorConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(DspOscillatorConversion, TruncatesTowardZero) {
    EXPECT_EQ(toSample16(GetParam().value), GetParam().expected);
}

// The scale is 16384, and the negative rows tell truncation from rounding down: -0.99999 gives
// -16383.8, which becomes -16383 and not -16384, and -0.00001 becomes 0 and not -1.
INSTANTIATE_TEST_SUITE_P(, DspOscillatorConversion,
                         testing::Values(ConversionCase{"JustBelowOne", 0.99999, 16383},
                                         ConversionCase{"JustBelowZero", -0.00001, 0},
                                         ConversionCase{"JustAboveMinusOne", -0.99999, -16383},
                                         ConversionCase{"One", 1.0, 16384},
                                         ConversionCase{"MinusOne", -1.0, -16384},
                                         ConversionCase{"JustAboveZero", 0.00001, 0},
                                         ConversionCase{"Zero", 0.0, 0}),
                         rowName);

class DspOscillatorShape : public testing::TestWithParam<float> {};

TEST_P(DspOscillatorShape, StaysInRangeOverAPeriod) {
    const float f = GetParam();
    const int32_t period = periodSamples(f);
    // Without a period the loop below would run zero times and pass without checking anything.
    ASSERT_GT(period, 0);
    EXPECT_EQ(toSample16(oscillatorSample(Sawtooth, f, 0)), -16384);
    // Lower than any value the ramp can take, so the first comparison holds.
    int16_t previousRamp = -32768;
    for (int32_t i = 0; i < period; ++i) {
        const int16_t ramp = toSample16(oscillatorSample(Sawtooth, f, i));
        // Strictly below the top: the period is cut to whole samples, so the last index comes
        // before the ramp gets to 1.0.
        EXPECT_LT(ramp, 16384) << i;
        // Equal neighbours are allowed, because a slow ramp moves less than one 16-bit step a
        // sample: at 1 Hz it is 32768 / 44100 = 0.74.
        EXPECT_GE(ramp, previousRamp) << i;
        previousRamp = ramp;
        const int16_t sine = toSample16(oscillatorSample(Sine, f, i));
        EXPECT_GE(sine, -16384) << i;
        EXPECT_LE(sine, 16384) << i;
        const int16_t square = toSample16(oscillatorSample(Square, f, i));
        EXPECT_TRUE(square == 16384 || square == -16384) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Spread, DspOscillatorShape, testing::ValuesIn(spreadOfFrequencies),
                         [](const auto& info) { return frequencyName(info.param); });

TEST(DspOscillator, SineUsesTheTenDigitTwoPi) {
    // The phase step is f x 6.283185308 / 44100, not the full-precision 2 pi.
    const volatile double f = 440.0;
    // The comparison at the end is exact to the last bit, so the order of the multiplications and
    // the division matters. The volatile frequency keeps the sum from being worked out at compile
    // time.
    const double written = std::sin(((f * 6.283185308) / 44100.0) * 3.0);
    const double fullPrecision = std::sin(((f * (2.0 * std::numbers::pi)) / 44100.0) * 3.0);
    // If both constants led to the same double here, the check that follows could not tell them
    // apart.
    ASSERT_NE(written, fullPrecision);
    EXPECT_EQ(oscillatorSample(Sine, 440.0f, 3), written);
}

TEST(DspOscillator, FrequencyWithoutPeriodGivesSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float justAbove44100 = std::nextafter(44100.0f, infinity);
    // The smallest float above 44100: its period is just under one sample and truncates to 0.
    const float frequencies[] = {0.0f,
                                 -0.0f,
                                 -1.0f,
                                 -440.0f,
                                 nan,
                                 infinity,
                                 -infinity,
                                 justAbove44100,
                                 50000.0f,
                                 1e30f,
                                 1e-30f,
                                 1e-45f,
                                 std::numeric_limits<float>::max()};
    // Besides zero, negative and non-finite values, the list has frequencies too high for one
    // whole sample and tiny ones such as 1e-30, whose period would not fit in 32 bits.
    for (const float f : frequencies) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        EXPECT_EQ(periodSamples(f), 0);
        EXPECT_EQ(loopLength(f), 0);
        for (const int32_t index : {0, 1, 99, std::numeric_limits<int32_t>::max()}) {
            // The index goes to 0 from wherever it stands, so 99 does not become 100 and the
            // largest value is not incremented.
            EXPECT_EQ(nextOscillatorIndex(index, f), 0);
            for (const int32_t wave : everyWaveType) {
                EXPECT_EQ(oscillatorSample(wave, f, index), 0.0);
            }
        }
    }
    // The highest frequency that still has a period: one sample long.
    EXPECT_EQ(periodSamples(44100.0f), 1);
    // With a period of one sample, index 0 is also the last, so the step stays there.
    EXPECT_EQ(nextOscillatorIndex(0, 44100.0f), 0);
}

TEST(DspOscillator, IndexStepDoesNotOverflow) {
    // An index past the period never wraps back and keeps climbing; at the top it goes to 0.
    EXPECT_EQ(nextOscillatorIndex(150, 440.0f), 151);
    // Adding one to the largest int32_t would be signed overflow, which is undefined behaviour, so
    // the step has to catch this value before it adds.
    EXPECT_EQ(nextOscillatorIndex(std::numeric_limits<int32_t>::max(), 440.0f), 0);
}

} // namespace
