#include "Oscillator.h"
#include "DirectFormula.h"
#include "Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

struct SampleCase {
    int32_t waveType;
    float frequencyHz;
    int32_t index;
    int16_t expected;
};

TEST(DspOscillator, PublishedSamples) {
    const SampleCase cases[] = {
        {Sine, 440, 1, 1026},
        {Sine, 440, 2, 2048},
        {Sine, 440, 3, 3063},
        {Sawtooth, 440, 1, -16057},
        {Sawtooth, 440, 2, -15730},
        {Sawtooth, 440, 3, -15403},
        {Square, 440, 1, 16384},
        {Square, 440, 2, 16384},
        {Square, 440, 3, 16384},
        {Sine, 440, 99, -1259},
        {Sawtooth, 440, 99, 15982},
        {Sine, 440, 0, 0},
        {Sawtooth, 440, 0, -16384},
        {Triangle, 440, 1, 0},
        {Pulse, 440, 50, 0},
        {Noise, 440, 99, 0},
        {-1, 440, 3, 0},
        {7, 440, 3, 0},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.waveType << " at " << c.frequencyHz
                                        << " Hz, index " << c.index);
        EXPECT_EQ(toSample16(oscillatorSample(c.waveType, c.frequencyHz, c.index)), c.expected);
    }
}

TEST(DspOscillator, PeriodAndSquareThreshold) {
    struct Case {
        float frequencyHz;
        int32_t period;
        int32_t squareThreshold;
    };
    const Case cases[] = {{1, 44100, 22050}, {13, 3392, 1696}, {440, 100, 50}, {5000, 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequencyHz << " Hz");
        EXPECT_EQ(periodSamples(c.frequencyHz), c.period);
        EXPECT_EQ(nextOscillatorIndex(c.period - 2, c.frequencyHz), c.period - 1);
        EXPECT_EQ(nextOscillatorIndex(c.period - 1, c.frequencyHz), 0);
        // High first, then low from the threshold on: its own truncation, not half the period.
        EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, 0), 1.0);
        EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.squareThreshold - 1), 1.0);
        EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.squareThreshold), -1.0);
        EXPECT_EQ(oscillatorSample(Square, c.frequencyHz, c.period - 1), -1.0);
    }
}

TEST(DspOscillator, ConversionTruncatesTowardZero) {
    const std::pair<double, int16_t> cases[] = {
        {0.99999, 16383}, {-0.00001, 0}, {-0.99999, -16383}, {1.0, 16384},
        {-1.0, -16384},   {0.00001, 0},  {0.0, 0},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(toSample16(value), expected) << value;
    }
}

TEST(DspOscillator, WaveShapesStayInRangeOverAPeriod) {
    for (const float f : spreadOfFrequencies) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        const int32_t period = periodSamples(f);
        ASSERT_GT(period, 0);
        EXPECT_EQ(toSample16(oscillatorSample(Sawtooth, f, 0)), -16384);
        int16_t previousRamp = -32768;
        for (int32_t i = 0; i < period; ++i) {
            const int16_t ramp = toSample16(oscillatorSample(Sawtooth, f, i));
            EXPECT_LT(ramp, 16384) << i;
            EXPECT_GE(ramp, previousRamp) << i;
            previousRamp = ramp;
            const int16_t sine = toSample16(oscillatorSample(Sine, f, i));
            EXPECT_GE(sine, -16384) << i;
            EXPECT_LE(sine, 16384) << i;
            const int16_t square = toSample16(oscillatorSample(Square, f, i));
            EXPECT_TRUE(square == 16384 || square == -16384) << i;
        }
    }
}

TEST(DspOscillator, SineUsesTheTenDigitTwoPi) {
    // The phase step is f x 6.283185308 / 44100, not the full-precision 2 pi.
    const volatile double f = 440.0;
    const double written = std::sin(((f * 6.283185308) / 44100.0) * 3.0);
    const double fullPrecision = std::sin(((f * (2.0 * std::numbers::pi)) / 44100.0) * 3.0);
    ASSERT_NE(written, fullPrecision);
    EXPECT_EQ(oscillatorSample(Sine, 440.0f, 3), written);
}

TEST(DspOscillator, FrequencyWithoutPeriodGivesSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float justAbove44100 = std::nextafter(44100.0f, infinity);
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
    for (const float f : frequencies) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        EXPECT_EQ(periodSamples(f), 0);
        EXPECT_EQ(loopLength(f), 0);
        for (const int32_t index : {0, 1, 99, std::numeric_limits<int32_t>::max()}) {
            EXPECT_EQ(nextOscillatorIndex(index, f), 0);
            for (const int32_t wave : everyWaveType) {
                EXPECT_EQ(oscillatorSample(wave, f, index), 0.0);
            }
        }
    }
    // The highest frequency that still has a period: one sample long.
    EXPECT_EQ(periodSamples(44100.0f), 1);
    EXPECT_EQ(nextOscillatorIndex(0, 44100.0f), 0);
}

TEST(DspOscillator, IndexStepDoesNotOverflow) {
    // An index past the period never wraps back and keeps climbing; at the top it goes to 0.
    EXPECT_EQ(nextOscillatorIndex(150, 440.0f), 151);
    EXPECT_EQ(nextOscillatorIndex(std::numeric_limits<int32_t>::max(), 440.0f), 0);
}

} // namespace
