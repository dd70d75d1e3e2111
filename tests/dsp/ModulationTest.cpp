// SPDX-License-Identifier: MIT
#include "Modulation.h"
#include "DirectFormula.h"
#include "Oscillator.h"
#include "SoundRecordings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

// The run over the whole input in blocks of random sizes, some longer than the engine's own
// stretch between two table wraps.
Samples processInBlocks(ModulationRun& run, const Samples& input, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<size_t> blockSize(1, 9000);
    Samples out(input.size());
    size_t done = 0;
    while (done < input.size()) {
        const size_t count = std::min(blockSize(generator), input.size() - done);
        run.process(std::span(input).subspan(done, count), std::span(out).subspan(done, count));
        done += count;
    }
    return out;
}

Samples processOneByOne(ModulationRun& run, const Samples& input) {
    Samples out;
    out.reserve(input.size());
    for (const int16_t s : input) {
        out.push_back(run.processSample(s));
    }
    return out;
}

struct ThresholdCase {
    const char* name;
    float gateDb;
    int32_t threshold;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class DspGateThreshold : public testing::TestWithParam<ThresholdCase> {};

TEST_P(DspGateThreshold, Published) {
    EXPECT_EQ(gateThreshold(GetParam().gateDb), GetParam().threshold);
}

INSTANTIATE_TEST_SUITE_P(, DspGateThreshold,
                         testing::Values(ThresholdCase{"0dB", 0.0f, 32768},
                                         ThresholdCase{"Minus0_1dB", -0.1f, 32392},
                                         ThresholdCase{"Minus1dB", -1.0f, 29204},
                                         ThresholdCase{"Minus6dB", -6.0f, 16422},
                                         ThresholdCase{"Minus20dB", -20.0f, 3276},
                                         ThresholdCase{"Minus40dB", -40.0f, 327},
                                         ThresholdCase{"Minus60dB", -60.0f, 32},
                                         ThresholdCase{"Minus80dB", -80.0f, 3}),
                         rowName);

struct SampleCase {
    const char* name;
    int16_t s;
    int32_t threshold;
    int32_t mix;
    double oscillatorValue;
    int16_t expected;
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.name;
}

class DspModulateSample : public testing::TestWithParam<SampleCase> {};

TEST_P(DspModulateSample, Published) {
    const SampleCase& c = GetParam();
    EXPECT_EQ(modulateSample(c.s, c.threshold, c.mix, c.oscillatorValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , DspModulateSample,
    testing::Values(SampleCase{"HalfMixFullWave", 1000, 3, 50, 1.0, 8692},
                    SampleCase{"HalfMixFullWaveNegative", -1000, 3, 50, -1.0, -8692},
                    SampleCase{"DryPartTruncatesTowardZeroNegative", -7, 3, 30, 0.0, -4},
                    SampleCase{"DryPartTruncatesTowardZero", 7, 3, 30, 0.0, 4},
                    SampleCase{"SumTruncatesTowardZero", 7, 3, 30, 0.5, 2461},
                    SampleCase{"SumTruncatesTowardZeroNegative", -7, 3, 30, -0.5, -2461},
                    SampleCase{"HalfMixTop", 32767, 3, 50, 1.0, 24575},
                    SampleCase{"HalfMixBottom", -32768, 3, 50, -1.0, -24576},
                    // Mix 0: the input unchanged, whatever the oscillator.
                    SampleCase{"DryOnlyTop", 32767, 3, 0, 1.0, 32767},
                    SampleCase{"DryOnlyBottom", -32768, 3, 0, -1.0, -32768},
                    SampleCase{"DryOnlyIgnoresTheWave", -1234, 3, 0, 0.7, -1234},
                    // Mix 100: only the oscillator at half scale; a square gives exactly +-16384.
                    SampleCase{"WetOnlySquareHigh", 5, 3, 100, 1.0, 16384},
                    SampleCase{"WetOnlySquareLow", -32768, 3, 100, -1.0, -16384},
                    SampleCase{"WetOnlyTruncates", 20000, 3, 100, 0.06264, 1026},
                    // The gate at -80 dB (threshold 3) and at 0 dB (threshold 32768).
                    SampleCase{"Minus80dBShuts2", 2, 3, 0, 1.0, 0},
                    SampleCase{"Minus80dBShutsMinus2", -2, 3, 0, 1.0, 0},
                    SampleCase{"Minus80dBPasses3", 3, 3, 0, 1.0, 3},
                    SampleCase{"Minus80dBPassesMinus3", -3, 3, 0, 1.0, -3},
                    SampleCase{"ZeroDbShutsTheTop", 32767, 32768, 50, 1.0, 0},
                    SampleCase{"ZeroDbPassesTheBottom", -32768, 32768, 50, 1.0, -8192}),
    rowName);

struct BoundaryCase {
    const char* name;
    float gateDb;
    Samples input;
    Samples expected;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << c.name;
}

class DspGateBoundaries : public testing::TestWithParam<BoundaryCase> {};

TEST_P(DspGateBoundaries, InARun) {
    ModulationRun run(Sine, 440.0f, GetParam().gateDb, 0);
    EXPECT_TRUE(sameSamples(processOneByOne(run, GetParam().input), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    , DspGateBoundaries,
    testing::Values(
        BoundaryCase{
            "Minus80dB", -80.0f, {-4, -3, -2, -1, 0, 1, 2, 3, 4}, {-4, -3, 0, 0, 0, 0, 0, 3, 4}},
        BoundaryCase{"0dB", 0.0f, {-32768, -32767, 32767, 0, 16000}, {-32768, 0, 0, 0, 0}}),
    rowName);

TEST(DspModulation, MixExtremes) {
    const Samples input = gateTestInput(gateThreshold(-20.0f), 5000, 11);
    const int32_t threshold = gateThreshold(-20.0f);
    auto open = [&](int16_t s) { return std::abs(int32_t{s}) >= threshold; };

    ModulationRun dryOnly(Sawtooth, 261.0f, -20.0f, 0);
    const Samples dry = processInBlocks(dryOnly, input, 1);
    ModulationRun wetOnly(Square, 261.0f, -20.0f, 100);
    const Samples wet = processInBlocks(wetOnly, input, 2);
    for (size_t k = 0; k < input.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "sample " << k << " = " << input[k]);
        EXPECT_EQ(dry[k], open(input[k]) ? input[k] : 0);
        const auto index = static_cast<int32_t>((k + 1) % 168);
        const int16_t square = index < 84 ? 16384 : -16384;
        EXPECT_EQ(wet[k], open(input[k]) ? square : 0);
    }
}

TEST(DspModulation, RunStartsFreshAtIndexOne) {
    ModulationRun run(Sine, 440.0f, -6.0f, 50);
    EXPECT_EQ(run.threshold(), 16422);
    EXPECT_EQ(run.mixPercent(), 50u);
    EXPECT_EQ(run.waveType(), Sine);
    EXPECT_EQ(run.frequencyHz(), 440.0f);
    EXPECT_EQ(run.index(), 0);
    EXPECT_EQ(run.processSample(20000),
              modulateSample(20000, 16422, 50, oscillatorSample(Sine, 440, 1)));
    EXPECT_EQ(run.index(), 1);

    // Nothing carries over from one run to the next.
    const Samples input = gateTestInput(16422, 700, 5);
    ModulationRun first(Sine, 440.0f, -6.0f, 50);
    ModulationRun second(Sine, 440.0f, -6.0f, 50);
    EXPECT_EQ(processOneByOne(first, input), processOneByOne(second, input));
}

TEST(DspModulation, IndexRunsOnThroughGatedSamples) {
    // 57 silent samples close the gate; the next three sound at indices 58, 59 and 60, the
    // phase of their position, not at 1, 2 and 3 where the period starts.
    Samples input(57, 0);
    input.insert(input.end(), {1000, 1000, 1000});
    ModulationRun run(Sine, 440.0f, -80.0f, 100);
    const Samples out = processOneByOne(run, input);
    EXPECT_TRUE(sameSamples(Samples(out.begin(), out.begin() + 57), Samples(57, 0)));
    const Samples resumed(out.begin() + 57, out.end());
    EXPECT_EQ(resumed, (Samples{toSample16(oscillatorSample(Sine, 440, 58)),
                                toSample16(oscillatorSample(Sine, 440, 59)),
                                toSample16(oscillatorSample(Sine, 440, 60))}));
    EXPECT_NE(resumed, (Samples{1026, 2048, 3063}));
    EXPECT_EQ(run.index(), 60);

    // The same across a wrap of the period and in block form.
    Samples longer(250, 1);
    longer.insert(longer.end(), {-30000, 30000});
    ModulationRun blocks(Sawtooth, 440.0f, -20.0f, 60);
    EXPECT_EQ(processInBlocks(blocks, longer, 3),
              modulateDirect(Sawtooth, 440.0f, -20.0f, 60, longer));
    EXPECT_EQ(blocks.index(), 52);
}

struct RunSetting {
    float gateDb;
    uint32_t mixPercent;
};

void expectSameAsDirect(int32_t wave, float f, RunSetting setting, size_t count, uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "wave " << wave << " at " << f << " Hz, gate "
                                    << setting.gateDb << " dB, mix " << setting.mixPercent);
    const Samples input = gateTestInput(gateThreshold(setting.gateDb), count, seed);
    const Samples expected = modulateDirect(wave, f, setting.gateDb, setting.mixPercent, input);
    ModulationRun blocks(wave, f, setting.gateDb, setting.mixPercent);
    EXPECT_TRUE(sameSamples(processInBlocks(blocks, input, seed), expected));
    ModulationRun samples(wave, f, setting.gateDb, setting.mixPercent);
    EXPECT_TRUE(sameSamples(processOneByOne(samples, input), expected));
    EXPECT_EQ(blocks.index(), samples.index());
}

class DspModulationByFrequency : public testing::TestWithParam<float> {};

TEST_P(DspModulationByFrequency, MatchesDirectFormulaForEveryWave) {
    // Mix 30 and 71 have a dry share that rounds just short of the exact one, so that 1162 and
    // 222 of the 65536 inputs have a dry part one nearer zero than the exact share gives; 50 is
    // exact. Gates open, half open and closed.
    const RunSetting settings[] = {{-20.0f, 50}, {-6.0f, 30}, {-80.0f, 71}, {0.0f, 50}};
    const float f = GetParam();
    const auto position = static_cast<uint32_t>(std::ranges::find(spreadOfFrequencies, f) -
                                                std::begin(spreadOfFrequencies));
    uint32_t seed = 100 + position * std::size(everyWaveType) * std::size(settings);
    // Several periods, and for the short ones several of the engine's table stretches; for the
    // long ones a whole period and the wrap.
    const auto period = static_cast<size_t>(periodSamples(f));
    const size_t count = period <= 5000 ? std::max<size_t>(3 * period, 20000) : period + 3000;
    for (const int32_t wave : everyWaveType) {
        for (const RunSetting& setting : settings) {
            expectSameAsDirect(wave, f, setting, count, ++seed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spread, DspModulationByFrequency, testing::ValuesIn(spreadOfFrequencies),
                         [](const auto& info) { return frequencyName(info.param); });

class DspModulationByMix : public testing::TestWithParam<uint32_t> {};

TEST_P(DspModulationByMix, MatchesDirectFormula) {
    // Some mix values have a dry share that rounds just short, and at some the 100 Hz sawtooth
    // has wet values within a hair of a whole number.
    const float gates[] = {-80.0f, -6.0f, -0.1f, 0.0f};
    const uint32_t mix = GetParam();
    uint32_t seed = 5000 + mix * 3 * std::size(gates);
    for (const float gateDb : gates) {
        expectSameAsDirect(Sine, 440.0f, {gateDb, mix}, 2500, ++seed);
        expectSameAsDirect(Sawtooth, 13.0f, {gateDb, mix}, 4000, ++seed);
        expectSameAsDirect(Sawtooth, 100.0f, {gateDb, mix}, 2500, ++seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, DspModulationByMix, testing::Range(0u, 101u),
                         [](const auto& info) { return "Mix" + std::to_string(info.param); });

TEST(DspModulation, SettingsOutsideTheControls) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Samples input = gateTestInput(3, 3000, 77);

    // No period: the oscillator is silent and the index stays at 0; the dry part still passes.
    for (const float f : {0.0f, -440.0f, nan, infinity, 50000.0f}) {
        ModulationRun run(Sine, f, -80.0f, 40);
        Samples expected;
        for (const int16_t s : input) {
            expected.push_back(modulateSample(s, 3, 40, 0.0));
        }
        EXPECT_TRUE(sameSamples(processInBlocks(run, input, 1), expected)) << f << " Hz";
        EXPECT_EQ(run.index(), 0);
    }

    // A period too long to tabulate is worked out sample by sample.
    expectSameAsDirect(Sawtooth, 0.01f, {-20.0f, 50}, 3000, 78);

    // A gate far above 0 dB, or NaN, lets nothing through; one of -inf lets everything through.
    for (const float gateDb : {nan, infinity, 1000.0f}) {
        ModulationRun run(Sine, 440.0f, gateDb, 50);
        EXPECT_EQ(processInBlocks(run, input, 2), Samples(input.size(), 0)) << gateDb << " dB";
    }
    ModulationRun open(Square, 440.0f, -infinity, 0);
    EXPECT_EQ(open.threshold(), 0);
    EXPECT_EQ(processInBlocks(open, input, 3), input);
}

TEST(DspArithmetic, MultiplyAddIsNotFused) {
    // The wet part and sum of modulateSample, (o x 16384) x (m / 100) + d, with o = 10 / 16384,
    // m = 30 and d = -2: rounding the product first gives exactly 3 and then 1; fused it is
    // 0.99999999999999989 and truncates to 0.
    const volatile double o = 10.0 / 16384.0;
    const volatile double m = 30.0;
    const volatile double d = -2.0;
    const double product = (o * 16384.0) * (m / 100.0);
    const double unfused = product + d;
    const double fused = std::fma(o * 16384.0, m / 100.0, d);
    ASSERT_NE(unfused, fused);
    EXPECT_EQ(product, 3.0);
    EXPECT_EQ(unfused, 1.0);
    // -3 has dry part trunc(0.7 x -3) = -2; the library must round the same way.
    EXPECT_EQ(modulateSample(-3, 3, 30, 10.0 / 16384.0), 1);
}

} // namespace
