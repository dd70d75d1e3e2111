// SPDX-License-Identifier: MIT
#include "Rendering.h"
#include "DirectFormula.h"
#include "Oscillator.h"
#include "SoundRecordings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes the rendering by reference, so each call goes on from where the last one stopped. A count
// of 0 gives an empty vector.
std::vector<int16_t> render(OscillatorRendering& rendering, size_t count) {
    std::vector<int16_t> out(count);
    rendering.render(out);
    return out;
}

// Builds a new rendering for each call, so the result starts at the beginning of the wave whatever
// was rendered before.
std::vector<int16_t> renderFresh(int32_t waveType, float frequencyHz, size_t count) {
    OscillatorRendering rendering(waveType, frequencyHz);
    return render(rendering, count);
}

using Samples = std::vector<int16_t>;

struct StartCase {
    const char* name;
    int32_t waveType;
    Samples expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name for a failing
// parameter in place of its bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class DspRenderingStart : public testing::TestWithParam<StartCase> {};

// Index 0 of the sine would be 0. The expected row opens with 16384 * sin(2 pi * 440 / 44100) =
// 1026.4, cut to 1026, which is index 1.
TEST_P(DspRenderingStart, StartsAtIndexOne) {
    EXPECT_EQ(renderFresh(GetParam().waveType, 440.0f, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, DspRenderingStart,
                         testing::Values(StartCase{"Sine", Sine, {1026, 2048, 3063}},
                                         StartCase{"Sawtooth", Sawtooth, {-16057, -15730, -15403}},
                                         StartCase{"Square", Square, {16384, 16384, 16384}},
                                         StartCase{"Triangle", Triangle, {0, 0, 0}}),
                         rowName);

TEST(DspRendering, SquareAt5000HzRepeatsEveryEightSamples) {
    // 44100 / 5000 is 8.82, cut to a period of 8. The run opens at index 1, so it reads indices 1
    // to 3 high, 4 to 7 low, then index 0 high.
    const Samples onePeriod = {16384, 16384, 16384, -16384, -16384, -16384, -16384, 16384};
    Samples expected;
    for (int repeat = 0; repeat < 3; ++repeat) {
        expected.insert(expected.end(), onePeriod.begin(), onePeriod.end());
    }
    EXPECT_EQ(renderFresh(Square, 5000.0f, expected.size()), expected);
}

class DspLoopLength : public testing::TestWithParam<std::pair<float, int32_t>> {};

// The rows hold as many periods as the frequency has hertz, not as many as fit in a second: 440
// periods of 100 samples make 44000, 13 of 3392 make 44096, and 5000 of 8 make 40000.
TEST_P(DspLoopLength, WholePeriodsOfAtMostOneSecond) {
    EXPECT_EQ(loopLength(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(, DspLoopLength,
                         testing::Values(std::pair{440.0f, 44000}, std::pair{13.0f, 44096},
                                         std::pair{1.0f, 44100}, std::pair{5000.0f, 40000}),
                         [](const auto& info) { return frequencyName(info.param.first); });

// Playing one loop over and over must sound the same as rendering without a stop, which holds only
// if the loop ends exactly on a period boundary.
TEST(DspRendering, PlayLoopWrapsSeamlessly) {
    for (const float f : {1.0f, 13.0f, 261.0f, 440.0f, 441.0f, 4999.0f, 5000.0f}) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        const auto length = static_cast<size_t>(loopLength(f));
        ASSERT_EQ(length % static_cast<size_t>(periodSamples(f)), 0u);
        for (const int32_t wave : {Sine, Sawtooth, Square}) {
            OscillatorRendering rendering(wave, f);
            const Samples loop = render(rendering, length);
            // The index is that of the last sample rendered, so whole periods bring it back to 0
            // and the next sample is index 1 again.
            EXPECT_EQ(rendering.index(), 0);
            Samples twice = loop;
            twice.insert(twice.end(), loop.begin(), loop.end());
            EXPECT_EQ(renderFresh(wave, f, 2 * length), twice) << "wave " << wave;
        }
    }
}

class DspRenderingByFrequency : public testing::TestWithParam<float> {};

TEST_P(DspRenderingByFrequency, MatchesDirectFormulaOverEveryIndex) {
    const float f = GetParam();
    // Two whole periods and a little more: every index, the wrap, and the start again.
    const auto count = 2 * static_cast<size_t>(periodSamples(f)) + 3;
    for (const int32_t wave : everyWaveType) {
        SCOPED_TRACE(testing::Message() << "wave " << wave);
        OscillatorRendering rendering(wave, f);
        EXPECT_TRUE(sameSamples(render(rendering, count), renderDirect(wave, f, count)));
        // The count is two periods plus 3, so the index comes to 3: at 5000 Hz, 19 samples with a
        // period of 8 leave 19 % 8 = 3.
        EXPECT_EQ(rendering.index(), static_cast<int32_t>(count % periodSamples(f)));
    }
}

INSTANTIATE_TEST_SUITE_P(Spread, DspRenderingByFrequency, testing::ValuesIn(spreadOfFrequencies),
                         [](const auto& info) { return frequencyName(info.param); });

TEST(DspRendering, SplitCallsContinueTheRendering) {
    // At 5000 Hz the first two pieces, 1 + 7, end exactly on the period of 8. The empty piece must
    // not move the index, and 4095 samples cross the 3392-sample period of 13 Hz in mid-call.
    const size_t sizes[] = {1, 7, 0, 100, 4095, 8192, 9001, 3, 12000, 64};
    // The size_t start value sets the type in which accumulate adds. The sum is 33463, short of
    // one period at 1 Hz and 0.5 Hz.
    const size_t total = std::accumulate(std::begin(sizes), std::end(sizes), size_t{0});
    for (const float f : {5000.0f, 440.0f, 13.0f, 1.0f, 0.5f}) {
        for (const int32_t wave : {Sine, Sawtooth, Square}) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " at " << f << " Hz");
            OscillatorRendering rendering(wave, f);
            Samples pieces;
            for (const size_t size : sizes) {
                const Samples piece = render(rendering, size);
                pieces.insert(pieces.end(), piece.begin(), piece.end());
            }
            EXPECT_EQ(pieces, renderFresh(wave, f, total));
        }
    }
}

TEST(DspRendering, VeryLongPeriodIsWorkedOutDirectly) {
    // 0.01 Hz has a period of 4410000 samples, far too long to keep.
    for (const int32_t wave : {Sine, Sawtooth, Square}) {
        // 5000 samples cover only about a thousandth of the period, so this compares its opening
        // stretch and no wrap.
        EXPECT_TRUE(sameSamples(renderFresh(wave, 0.01f, 5000), renderDirect(wave, 0.01f, 5000)))
            << wave;
    }
}

TEST(DspRendering, FrequencyWithoutPeriodRendersSilence) {
    // Each value fails to give a usable period in its own way: 44100 / 50000 cuts to 0 samples,
    // while 1e-30 Hz would need about 4.4e34, past every int32_t.
    const float frequencies[] = {0.0f,
                                 -440.0f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 50000.0f,
                                 1e-30f};
    for (const float f : frequencies) {
        for (const int32_t wave : {Sine, Sawtooth, Square}) {
            OscillatorRendering rendering(wave, f);
            EXPECT_TRUE(sameSamples(render(rendering, 10000), Samples(10000, 0)))
                << wave << " at " << f;
            // Without a period there is nothing to step through, so the index stays at 0 even
            // after 10000 samples.
            EXPECT_EQ(rendering.index(), 0);
        }
    }
}

} // namespace
