// SPDX-License-Identifier: MIT
// The level view's figures against a plain count: for every one of the gate slider's 801
// positions, the samples that the modulation rule itself lets through.
#include "GateLevels.h"
#include "DirectFormula.h"
#include "Modulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

// The thresholds of the slider's positions, worked out as the slider and the gate do it.
const std::array<int32_t, gatePositionCount>& sliderThresholds() {
    static const auto thresholds = [] {
        std::array<int32_t, gatePositionCount> t{};
        for (int p = 0; p < gatePositionCount; ++p) {
            t[p] = gateThreshold(static_cast<float>(-p / 10.0));
        }
        return t;
    }();
    return thresholds;
}

// Whether the gate of a slider position lets s through, as Modulate... decides it: with no
// mix the open gate gives s itself, never 0 (every threshold is 3 or more), the shut one 0.
bool opensTheGate(int16_t s, int position) {
    return modulateSample(s, sliderThresholds()[position], 0, 0.0) != 0;
}

// The plain count for one stretch of samples: per position, the samples that open its gate.
struct PlainCount {
    std::array<uint64_t, gatePositionCount> open{};
    uint64_t samples = 0;
    int32_t peak = 0;
    SquareSum squares = 0;

    explicit PlainCount(std::span<const int16_t> stretch) {
        for (const int16_t s : stretch) {
            for (int p = 0; p < gatePositionCount; ++p) {
                open[p] += opensTheGate(s, p);
            }
            const int32_t magnitude = std::abs(int32_t{s});
            peak = std::max(peak, magnitude);
            squares += static_cast<SquareSum>(magnitude * magnitude);
        }
        samples = stretch.size();
    }
};

// The profile of samples fed to a counter in blocks of random sizes, the finished columns taken
// after every block, as the reader of a file takes them.
LevelProfile profileInBlocks(const Samples& samples, uint32_t columns, uint32_t seed) {
    LevelCounter counter(samples.size(), columns);
    LevelProfile profile;
    std::mt19937 generator(seed);
    std::uniform_int_distribution<size_t> blockSize(1, 5000);
    for (size_t done = 0; done < samples.size();) {
        const size_t count = std::min(blockSize(generator), samples.size() - done);
        counter.add(std::span(samples).subspan(done, count));
        profile.append(counter.takeFinishedColumns());
        done += count;
    }
    EXPECT_TRUE(counter.complete());
    return profile;
}

Samples repeated(int16_t value, size_t count) {
    return Samples(count, value);
}

// Every 16-bit value once, from -32768 up.
Samples everyValue() {
    Samples samples;
    for (int32_t s = -32768; s <= 32767; ++s) {
        samples.push_back(static_cast<int16_t>(s));
    }
    return samples;
}

struct ProfileCase {
    const char* name;
    Samples samples;
    uint32_t columns;
};

void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name;
}

class GateLevelsAgainstAPlainCount : public testing::TestWithParam<ProfileCase> {};

TEST_P(GateLevelsAgainstAPlainCount, ForEveryColumnAndEveryGatePosition) {
    const ProfileCase& c = GetParam();
    const LevelProfile profile = profileInBlocks(c.samples, c.columns, 801);
    const uint32_t columns = std::min<uint32_t>(c.columns, static_cast<uint32_t>(c.samples.size()));
    ASSERT_EQ(profile.columns(), columns);
    ASSERT_EQ(profile.samples(), c.samples.size());

    const PlainCount whole(c.samples);
    size_t first = 0;
    for (uint32_t column = 0; column < columns; ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        const size_t end = static_cast<size_t>(uint64_t{column + 1} * c.samples.size() / columns);
        const PlainCount plain(std::span(c.samples).subspan(first, end - first));
        ASSERT_EQ(profile.columnSamples(column), plain.samples);
        EXPECT_EQ(profile.columnPeak(column), plain.peak);
        for (int p = 0; p < gatePositionCount; ++p) {
            ASSERT_EQ(profile.columnOpen(column, p), plain.open[p]) << "position " << p;
            ASSERT_EQ(profile.columnShare(column, p),
                      double(plain.open[p]) / double(plain.samples));
        }
        first = end;
    }
    for (int p = 0; p < gatePositionCount; ++p) {
        const GateShare share = profile.share(p);
        ASSERT_EQ(share.open, whole.open[p]) << "position " << p;
        ASSERT_EQ(share.samples, c.samples.size());
    }
    EXPECT_EQ(profile.peak(), whole.peak);
    EXPECT_EQ(profile.rms(),
              std::sqrt(static_cast<double>(whole.squares) / static_cast<double>(whole.samples)));
}

INSTANTIATE_TEST_SUITE_P(
    , GateLevelsAgainstAPlainCount,
    testing::Values(ProfileCase{"EveryValueInOneColumn", everyValue(), 1},
                    ProfileCase{"EveryValueIn276Columns", everyValue(), 276},
                    ProfileCase{"GateTestInputIn97Columns", gateTestInput(327, 20000, 7), 97},
                    ProfileCase{"AllMinus32768", repeated(-32768, 1000), 13},
                    ProfileCase{"All32767OpensAllButTheTopGate", repeated(32767, 1000), 13},
                    ProfileCase{"AllZeros", repeated(0, 5000), 276},
                    ProfileCase{"AllTwosOpenNothing", repeated(-2, 500), 7},
                    ProfileCase{"SingleMinus32768", {-32768}, 276},
                    ProfileCase{"SingleThree", {3}, 276}, ProfileCase{"SingleZero", {0}, 1},
                    ProfileCase{"FewerSamplesThanColumns", {100, -3276, 3275, 2, -32768}, 276}),
    rowName);

TEST(GateLevels, TheSlidersThresholdsAreTheGatesOwnAndFallAsThePositionGoesDown) {
    const struct {
        int position;
        int32_t threshold;
    } published[] = {{0, 32768},  {1, 32392}, {10, 29204}, {60, 16422},
                     {200, 3276}, {400, 327}, {600, 32},   {800, 3}};
    for (const auto& row : published) {
        EXPECT_EQ(gateThresholdAtPosition(row.position), row.threshold) << row.position;
    }
    for (int p = 1; p < gatePositionCount; ++p) {
        EXPECT_LE(gateThresholdAtPosition(p), gateThresholdAtPosition(p - 1)) << p;
    }
    EXPECT_EQ(gatePositionCount, 801);
}

// The drawing puts a column's peak at or above the gate line exactly when the gate opens for
// that peak: checked for every magnitude against every position.
TEST(GateLevels, APeakStandsAtOrAboveTheGateLineExactlyWhenItOpensThatGate) {
    for (int32_t magnitude = 0; magnitude <= 32768; ++magnitude) {
        const double height = gateScaleHeight(magnitude);
        ASSERT_GE(height, 0.0);
        ASSERT_LE(height, 1.0);
        for (int p = 0; p < gatePositionCount; ++p) {
            const bool opens = magnitude >= gateThresholdAtPosition(p);
            ASSERT_EQ(height >= gateScaleHeightAtPosition(p), opens)
                << "magnitude " << magnitude << ", position " << p;
        }
    }
    EXPECT_EQ(gateScaleHeight(32768), 1.0);
    EXPECT_EQ(gateScaleHeight(2), 0.0);
    EXPECT_GT(gateScaleHeightAtPosition(800), 0.0);
    EXPECT_EQ(gateScaleHeightAtPosition(0), 1.0);
}

TEST(GateLevels, ColumnsSplitTheSamplesAsEvenlyAsWholeSamplesAllow) {
    const struct {
        uint64_t samples;
        uint32_t wanted;
        uint32_t columns;
    } rows[] = {
        {10, 3, 3},         {1, 276, 1}, {276, 276, 276}, {277, 276, 276},
        {100000, 552, 552}, {0, 276, 0}, {100, 0, 1}}; // no columns asked for: one all the same
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.samples) + " in " + std::to_string(row.wanted));
        LevelCounter counter(row.samples, row.wanted);
        EXPECT_EQ(counter.columns(), row.columns);
        const Samples samples(row.samples, 1000);
        counter.add(samples);
        EXPECT_TRUE(counter.complete());
        const LevelProfile profile = counter.takeFinishedColumns();
        ASSERT_EQ(profile.columns(), row.columns);
        uint64_t total = 0;
        for (uint32_t c = 0; c < profile.columns(); ++c) {
            EXPECT_GE(profile.columnSamples(c), row.samples / row.columns);
            EXPECT_LE(profile.columnSamples(c), row.samples / row.columns + 1);
            total += profile.columnSamples(c);
        }
        EXPECT_EQ(total, row.samples);
        EXPECT_EQ(profile.share(400).samples, row.samples);
    }
}

TEST(GateLevels, SamplesPastTheLengthAreLeftOut) {
    LevelCounter counter(4, 2);
    counter.add(Samples{1000, 1000, 1000, 1000, -32768, -32768});
    const LevelProfile profile = counter.takeFinishedColumns();
    EXPECT_EQ(profile.samples(), 4u);
    EXPECT_EQ(profile.peak(), 1000);
    EXPECT_EQ(profile.share(0).open, 0u);
    EXPECT_TRUE(counter.takeFinishedColumns().columns() == 0);
}

TEST(GateLevels, TheShareIsTruncatedToHundredthsOfAPercent) {
    const struct {
        uint64_t open, samples;
        const char* text;
    } rows[] = {
        {95562, 234662, "40.72"},
        {0, 0, "0.00"},
        {0, 5, "0.00"},
        {1, 3, "33.33"},
        {2, 3, "66.66"},
        {1, 100000, "0.00"},        // some open, though fewer than 0.01 %
        {99999, 100000, "99.99"},   // 99.999 % is not all of them
        {100000, 100000, "100.00"}, // all of them
        {952559999, 952560000, "99.99"},
        {uint64_t{1} << 40, uint64_t{1} << 41, "50.00"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ((GateShare{row.open, row.samples}.percentText()), row.text)
            << row.open << " of " << row.samples;
    }
}

// Six hours at 44100 Hz: 952,560,000 samples, past where 32-bit arithmetic of the share (the
// count times 10000) would wrap. The seconds take turns: levels all over the range, full scale
// (-32768, which drives the sums of squares as high as they go), and a quiet stretch near
// -80 dB, where only the lowest gates open.
TEST(GateLevels, SixHoursCountWithoutOverflow) {
    constexpr uint64_t seconds = 6 * 3600;
    Samples quiet(44100);
    for (size_t i = 0; i < quiet.size(); ++i) {
        quiet[i] = static_cast<int16_t>(static_cast<int>(i % 7) - 3); // -3 .. 3
    }
    const Samples kinds[] = {gateTestInput(3276, 44100, 1), repeated(-32768, 44100), quiet};
    const PlainCount plain[] = {PlainCount(kinds[0]), PlainCount(kinds[1]), PlainCount(kinds[2])};
    LevelCounter counter(seconds * 44100, 276);
    LevelProfile profile;
    for (uint64_t second = 0; second < seconds; ++second) {
        counter.add(kinds[second % 3]);
        profile.append(counter.takeFinishedColumns());
    }
    ASSERT_TRUE(counter.complete());
    ASSERT_EQ(profile.columns(), 276u);
    ASSERT_EQ(profile.samples(), 952560000u);
    for (int p = 0; p < gatePositionCount; ++p) {
        const GateShare share = profile.share(p);
        ASSERT_EQ(share.open,
                  (plain[0].open[p] + plain[1].open[p] + plain[2].open[p]) * (seconds / 3))
            << p;
        ASSERT_EQ(share.samples, 952560000u);
    }
    // The quiet stretch opens the gate at -80 dB (a threshold of 3) and no gate above -70 dB.
    EXPECT_GT(plain[2].open[800], 0u);
    EXPECT_EQ(plain[2].open[700], 0u);
    EXPECT_EQ(profile.peak(), 32768);
    const SquareSum squares =
        (plain[0].squares + plain[1].squares + plain[2].squares) * (seconds / 3);
    EXPECT_EQ(profile.rms(), std::sqrt(static_cast<double>(squares) / 952560000.0));
}

} // namespace
