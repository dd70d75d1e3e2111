// SPDX-License-Identifier: MIT
// The exact oscillator against its definition written out sample by sample (DirectFormula), and
// the loop, the modulation and the sounding frequency that rest on it.
#include "ExactPitch.h"
#include "DirectFormula.h"
#include "Modulation.h"
#include "Oscillator.h"
#include "Rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

// Renders with a new oscillator from its start, or carries on with the one passed in. In the
// second case the wave type and frequency arguments have no effect on the samples: those come from
// the passed rendering, whose index moves on by count. Tests pass one when they need to read the
// index afterwards or to join several calls.
Samples renderExact(int32_t waveType, float frequencyHz, size_t count,
                    OscillatorRendering* rendering = nullptr) {
    OscillatorRendering fresh(waveType, frequencyHz, Pitch::Exact);
    OscillatorRendering& used = rendering ? *rendering : fresh;
    Samples out(count);
    used.render(out);
    return out;
}

// The frequencies every wave is proven at, with the exact period 44100 / gcd(f, 44100).
struct ExactCase {
    int32_t frequencyHz;
    int32_t period;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.frequencyHz << " Hz";
}

// Periods from short to the full second: 440 shares the divisor 20 with 44100, giving 2205, while
// 4999 shares only 1 and so repeats after 44100 samples.
constexpr ExactCase provenFrequencies[] = {{1, 44100},  {440, 2205},   {1000, 441},
                                           {3000, 147}, {4999, 44100}, {5000, 441}};

class DspExactPitchByFrequency : public testing::TestWithParam<ExactCase> {};

TEST_P(DspExactPitchByFrequency, PeriodIsTheSampleRateOverTheCommonDivisor) {
    const ExactCase& c = GetParam();
    EXPECT_EQ(exactPeriodSamples(float(c.frequencyHz)), c.period);
    EXPECT_EQ(44100 % c.period, 0);
    // A period must hold a whole number of cycles, or the wave would jump where it repeats: 2205 x
    // 440 = 970200, which is 22 x 44100.
    EXPECT_EQ(int64_t{c.period} * c.frequencyHz % 44100, 0);
    // The index runs from 0 to the period less 1 and then starts again at 0.
    EXPECT_EQ(nextOscillatorIndex(Pitch::Exact, c.period - 2, float(c.frequencyHz)), c.period - 1);
    EXPECT_EQ(nextOscillatorIndex(Pitch::Exact, c.period - 1, float(c.frequencyHz)), 0);
}

TEST_P(DspExactPitchByFrequency, RenderingIsTheDefinitionBitForBitAcrossTheWrap) {
    const ExactCase& c = GetParam();
    const auto f = float(c.frequencyHz);
    const auto period = static_cast<size_t>(c.period);
    // Two whole periods and a little more: every phase, the wrap at L, and the start again.
    const size_t count = 2 * period + 3;
    for (const int32_t wave : everyWaveType) {
        SCOPED_TRACE(testing::Message() << "wave " << wave);
        OscillatorRendering rendering(wave, f, Pitch::Exact);
        const Samples out = renderExact(wave, f, count, &rendering);
        EXPECT_EQ(out, renderExactDirect(wave, c.frequencyHz, count));
        // After n samples the index is n mod L, here 3. A wrong index would show only in the next
        // call, so it is checked apart from the samples.
        EXPECT_EQ(rendering.index(), static_cast<int32_t>(count % period));
        // From sample L on the tone repeats.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + period, out.begin() + period));
    }
    // Sample L - 1 has phase 0.
    EXPECT_EQ(renderExact(Sine, f, period).back(), 0);
    // At phase 0 the sawtooth is at its lowest, (0 - 0.5) x 2 = -1, and the square is in its high
    // half, hence -16384 and 16384.
    EXPECT_EQ(renderExact(Sawtooth, f, period).back(), -16384);
    EXPECT_EQ(renderExact(Square, f, period).back(), 16384);
}

// One second suits any whole number of hertz, since 44100 x f is always a multiple of 44100. At
// 3000 Hz it holds 300 periods of 147 samples.
TEST_P(DspExactPitchByFrequency, PlayLoopIsOneSecondOfWholePeriodsAndWrapsSeamlessly) {
    const ExactCase& c = GetParam();
    const auto f = float(c.frequencyHz);
    const int32_t length = loopLength(f, Pitch::Exact);
    EXPECT_EQ(length, 44100);
    EXPECT_EQ(length % c.period, 0);
    for (const int32_t wave : {Sine, Sawtooth, Square}) {
        SCOPED_TRACE(testing::Message() << "wave " << wave);
        OscillatorRendering rendering(wave, f, Pitch::Exact);
        const Samples loop = renderExact(wave, f, size_t(length), &rendering);
        // Back at index 0, the oscillator would go on with the loop's own first sample.
        EXPECT_EQ(rendering.index(), 0);
        Samples twice = loop;
        twice.insert(twice.end(), loop.begin(), loop.end());
        // The loop joined to itself must equal two seconds rendered without a break, so a step at
        // the join would show as a difference.
        EXPECT_EQ(renderExactDirect(wave, c.frequencyHz, twice.size()), twice);
    }
}

TEST_P(DspExactPitchByFrequency, ModulationIsTheDefinitionBitForBit) {
    const ExactCase& c = GetParam();
    const auto f = float(c.frequencyHz);
    const struct {
        float gateDb;
        uint32_t mixPercent;
    } settings[] = {{-20.0f, 50}, {-6.0f, 30}, {-80.0f, 100}, {0.0f, 71}};
    // Past the wrap of the longest period, so that the gate meets every phase.
    const size_t count = 2 * static_cast<size_t>(c.period) + 1000;
    // The seed depends on the frequency and grows with each setting, so the combinations within a
    // frequency get different inputs, and a failure can be repeated.
    uint32_t seed = 900 + static_cast<uint32_t>(c.frequencyHz);
    for (const int32_t wave : {Sine, Sawtooth, Square, Triangle}) {
        for (const auto& setting : settings) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << ", gate " << setting.gateDb
                                            << " dB, mix " << setting.mixPercent);
            // The input is built around this setting's own threshold, so that samples fall just
            // below, on and just above the point where the gate opens.
            const Samples input = gateTestInput(gateThreshold(setting.gateDb), count, ++seed);
            const Samples expected =
                modulateExactDirect(wave, c.frequencyHz, setting.gateDb, setting.mixPercent, input);
            // One run handles all the blocks, as its index has to carry over from one to the next.
            ModulationRun blocks(wave, f, setting.gateDb, setting.mixPercent, Pitch::Exact);
            Samples out(input.size());
            // Uneven blocks, so that the runs through the table start at many phases.
            for (size_t done = 0, size = 1; done < input.size();
                 done += size, size = size * 3 + 1) {
                // Blocks grow as 1, 4, 13, 40 and so on; the last is cut to what is left, which
                // also ends the loop exactly at the input's end.
                size = std::min(size, input.size() - done);
                blocks.process(std::span(input).subspan(done, size),
                               std::span(out).subspan(done, size));
            }
            EXPECT_EQ(out, expected);
            // A second run starts again from index 0, so the sample-by-sample path is compared
            // over the same phases as the blocks.
            ModulationRun samples(wave, f, setting.gateDb, setting.mixPercent, Pitch::Exact);
            Samples oneByOne;
            for (const int16_t s : input) {
                oneByOne.push_back(samples.processSample(s));
            }
            EXPECT_EQ(oneByOne, expected);
            // Closed samples must count as well: at 3000 Hz, 1294 samples leave the index at 1294
            // mod 147 = 118, however many of them opened the gate.
            EXPECT_EQ(blocks.index(), static_cast<int32_t>(count % size_t(c.period)));
        }
    }
}

// The frequency is the whole test name, so each one may appear only once in the table.
INSTANTIATE_TEST_SUITE_P(, DspExactPitchByFrequency, testing::ValuesIn(provenFrequencies),
                         [](const auto& info) { return frequencyName(info.param.frequencyHz); });

// The number of expected samples also decides how many are rendered.
struct StartCase {
    const char* name;
    int32_t waveType;
    float frequencyHz;
    Samples expected;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class DspExactPitchStart : public testing::TestWithParam<StartCase> {};

// Worked out by hand from the definition, so that the reference itself is held to it.
TEST_P(DspExactPitchStart, FirstSamplesOfARendering) {
    const StartCase& c = GetParam();
    EXPECT_EQ(renderExact(c.waveType, c.frequencyHz, c.expected.size()), c.expected);
    // The reference gets the same figures, so a mistake shared by it and the engine would still be
    // found here.
    EXPECT_EQ(renderExactDirect(c.waveType, int32_t(c.frequencyHz), c.expected.size()), c.expected);
}

// The 5000 Hz sine has its crest at phase 11025, between its second and third samples at 10000 and
// 15000, which is why it rises to 16209 and then falls to 13825.
INSTANTIATE_TEST_SUITE_P(, DspExactPitchStart,
                         testing::Values(
                             // Phases 1000, 2000, 3000 of 44100.
                             StartCase{"Sine1000Hz", Sine, 1000, {2326, 4605, 6791}},
                             StartCase{"Sawtooth1000Hz", Sawtooth, 1000, {-15640, -14897, -14154}},
                             // Phases 5000, 10000, ..., 40000, then 900: four high, four low, high
                             // again, where the whole-sample period gives three high and four low.
                             StartCase{"Square5000Hz",
                                       Square,
                                       5000,
                                       {16384, 16384, 16384, 16384, -16384, -16384, -16384, -16384,
                                        16384}},
                             StartCase{"Sine5000Hz", Sine, 5000, {10709, 16209, 13825}},
                             StartCase{"Noise440Hz", Noise, 440, {0, 0, 0}}),
                         rowName);

TEST(DspExactPitch, SplitCallsContinueTheRendering) {
    // The sizes include 0, which must leave the index where it is, and single samples. Together
    // they make 77563, so even the 1 Hz tone, with its period of 44100, goes through its wrap.
    const size_t sizes[] = {1, 7, 0, 100, 4095, 8192, 9001, 3, 12000, 64, 44100};
    // The start value is a size_t so that the sum is made in that type; a plain 0 would add up in
    // int.
    const size_t total = std::accumulate(std::begin(sizes), std::end(sizes), size_t{0});
    for (const float f : {5000.0f, 4999.0f, 440.0f, 1.0f}) {
        for (const int32_t wave : {Sine, Sawtooth, Square}) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " at " << f << " Hz");
            OscillatorRendering rendering(wave, f, Pitch::Exact);
            Samples pieces;
            for (const size_t size : sizes) {
                // The shared rendering brings its index from the piece before; starting afresh for
                // each piece would restart the tone at every seam.
                const Samples piece = renderExact(wave, f, size, &rendering);
                pieces.insert(pieces.end(), piece.begin(), piece.end());
            }
            EXPECT_EQ(pieces, renderExactDirect(wave, int32_t(f), total));
        }
    }
}

// The accepted range is 1 to 44100 Hz after the fraction is dropped, so 0.99 counts as 0. Outside
// it there is no period: each function reports 0, the samples are zeros and the index does not
// move.
TEST(DspExactPitch, AFrequencyItCannotSoundGivesSilence) {
    // NaN makes every ordered comparison false, so it needs its own row: a check that only looks
    // for too low or too high would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float f : {0.0f, 0.5f, 0.99f, -1.0f, -440.0f, nan, infinity, -infinity, 44101.0f,
                          50000.0f, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        EXPECT_EQ(exactWholeHertz(f), 0);
        EXPECT_EQ(exactPeriodSamples(f), 0);
        EXPECT_EQ(loopLength(f, Pitch::Exact), 0);
        EXPECT_EQ(soundingFrequency(Pitch::Exact, f), 0.0);
        for (const int32_t wave : {Sine, Sawtooth, Square}) {
            OscillatorRendering rendering(wave, f, Pitch::Exact);
            EXPECT_EQ(renderExact(wave, f, 5000, &rendering), Samples(5000, 0)) << wave;
            EXPECT_EQ(rendering.index(), 0);
            ModulationRun run(wave, f, -80.0f, 40, Pitch::Exact);
            // The gate still works without a tone: 1000 is above the threshold of 3 at -80 dB, so
            // the sample is mixed at 40 percent with an oscillator value of 0.
            EXPECT_EQ(run.processSample(1000), modulateSample(1000, 3, 40, 0.0));
            EXPECT_EQ(run.index(), 0);
        }
    }
    // A fraction of a hertz is dropped, as the frequency slider drops it.
    EXPECT_EQ(exactWholeHertz(440.9f), 440);
    // The upper end is still valid: each sample moves a full cycle, so the period is 1 and the
    // phase stays 0, which holds the sawtooth at -16384.
    EXPECT_EQ(exactPeriodSamples(44100.0f), 1);
    EXPECT_EQ(renderExact(Sawtooth, 44100.0f, 3), Samples(3, -16384));
}

TEST(DspExactPitch, APhaseStaysWithinTheCycleForAnyIndex) {
    // The product is far beyond 32 bits, so the phase has to be worked out in 64 before the
    // remainder is taken.
    EXPECT_EQ(exactPhase(4999.0f, std::numeric_limits<int32_t>::max()),
              int32_t(int64_t{std::numeric_limits<int32_t>::max()} * 4999 % 44100));
    // In C++ the remainder of -440 is -440; the phase must be brought up into the cycle, giving
    // 43660.
    EXPECT_EQ(exactPhase(440.0f, -1), 44100 - 440);
    // The largest index has to wrap to 0 without being increased first, as adding 1 to it would
    // overflow.
    EXPECT_EQ(nextOscillatorIndex(Pitch::Exact, std::numeric_limits<int32_t>::max(), 440.0f), 0);
}

// The frequency asked for and the one really heard, which differ where a period is cut to whole
// samples.
struct SoundingCase {
    const char* name;
    Pitch pitch;
    float frequencyHz;
    double sounding;
};

void PrintTo(const SoundingCase& c, std::ostream* os) {
    *os << c.name;
}

class DspSoundingFrequency : public testing::TestWithParam<SoundingCase> {};

TEST_P(DspSoundingFrequency, IsTheRateOverTheRepeatingPeriod) {
    // Compared within a few units in the last place, since values such as 44100 / 11 have no exact
    // double.
    EXPECT_DOUBLE_EQ(soundingFrequency(GetParam().pitch, GetParam().frequencyHz),
                     GetParam().sounding);
}

// The default pitch drops the fraction of the period, so it sounds at or above the frequency asked
// for: 44100 / 3000 = 14.7 becomes 14 samples, which gives 3150 Hz. The exact pitch keeps the
// frequency because its period may hold many cycles: 2205 samples at 440 Hz hold 22.
INSTANTIATE_TEST_SUITE_P(
    , DspSoundingFrequency,
    testing::Values(SoundingCase{"Default440Hz", Pitch::WholeSamplePeriod, 440, 441.0},
                    SoundingCase{"Default1000Hz", Pitch::WholeSamplePeriod, 1000, 44100.0 / 44},
                    SoundingCase{"Default3000Hz", Pitch::WholeSamplePeriod, 3000, 3150.0},
                    SoundingCase{"Default3729Hz", Pitch::WholeSamplePeriod, 3729, 44100.0 / 11},
                    SoundingCase{"Default5000Hz", Pitch::WholeSamplePeriod, 5000, 5512.5},
                    SoundingCase{"Default441Hz", Pitch::WholeSamplePeriod, 441, 441.0},
                    SoundingCase{"Default13Hz", Pitch::WholeSamplePeriod, 13, 44100.0 / 3392},
                    SoundingCase{"Default1Hz", Pitch::WholeSamplePeriod, 1, 1.0},
                    SoundingCase{"DefaultWithoutPeriod", Pitch::WholeSamplePeriod, 0, 0.0},
                    SoundingCase{"Exact440Hz", Pitch::Exact, 440, 440.0},
                    SoundingCase{"Exact5000Hz", Pitch::Exact, 5000, 5000.0},
                    SoundingCase{"Exact1Hz", Pitch::Exact, 1, 1.0}),
    rowName);

// Naming the whole-sample pitch must give the same results as the functions that take no pitch, so
// a change made for the exact pitch cannot alter the default sound unnoticed.
TEST(DspExactPitch, TheChoiceLeavesTheDefaultOscillatorAsItIs) {
    // The samples of the whole-sample period's own functions, over every index and the wrap.
    for (const float f : spreadOfFrequencies) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        EXPECT_EQ(periodSamples(Pitch::WholeSamplePeriod, f), periodSamples(f));
        EXPECT_EQ(loopLength(f, Pitch::WholeSamplePeriod), loopLength(f));
        // Two periods and 3 samples pass the wrap twice; a period below 1 is taken as 1, so that
        // at least 5 samples are compared.
        const auto count = 2 * static_cast<size_t>(std::max(periodSamples(f), 1)) + 3;
        for (const int32_t wave : everyWaveType) {
            Samples out(count);
            // A new rendering for each wave starts at index 0, as renderDirect does.
            OscillatorRendering(wave, f, Pitch::WholeSamplePeriod).render(out);
            EXPECT_EQ(out, renderDirect(wave, f, count)) << "wave " << wave;
        }
    }
}

} // namespace
