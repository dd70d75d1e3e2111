#include "Modulation.h"
#include "DirectFormula.h"
#include "MixKernels.h"
#include "Oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <span>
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

TEST(DspModulation, GateThreshold) {
    const std::pair<float, int32_t> cases[] = {
        {0.0f, 32768},  {-0.1f, 32392}, {-1.0f, 29204}, {-6.0f, 16422},
        {-20.0f, 3276}, {-40.0f, 327},  {-60.0f, 32},   {-80.0f, 3},
    };
    for (const auto& [gateDb, threshold] : cases) {
        EXPECT_EQ(gateThreshold(gateDb), threshold) << gateDb << " dB";
    }
}

TEST(DspModulation, ModulateSampleCases) {
    struct Case {
        int16_t s;
        int32_t threshold;
        int32_t mix;
        double oscillatorValue;
        int16_t expected;
    };
    const Case cases[] = {
        {1000, 3, 50, 1.0, 8692},
        {-1000, 3, 50, -1.0, -8692},
        {-7, 3, 30, 0.0, -4},
        {7, 3, 30, 0.0, 4},
        {7, 3, 30, 0.5, 2461},
        {-7, 3, 30, -0.5, -2461},
        {32767, 3, 50, 1.0, 24575},
        {-32768, 3, 50, -1.0, -24576},
        // Mix 0: the input unchanged, whatever the oscillator.
        {32767, 3, 0, 1.0, 32767},
        {-32768, 3, 0, -1.0, -32768},
        {-1234, 3, 0, 0.7, -1234},
        // Mix 100: only the oscillator at half scale; a square gives exactly +-16384.
        {5, 3, 100, 1.0, 16384},
        {-32768, 3, 100, -1.0, -16384},
        {20000, 3, 100, 0.06264, 1026},
        // The gate at -80 dB (threshold 3) and at 0 dB (threshold 32768).
        {2, 3, 0, 1.0, 0},
        {-2, 3, 0, 1.0, 0},
        {3, 3, 0, 1.0, 3},
        {-3, 3, 0, 1.0, -3},
        {32767, 32768, 50, 1.0, 0},
        {-32768, 32768, 50, 1.0, -8192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modulateSample(c.s, c.threshold, c.mix, c.oscillatorValue), c.expected)
            << "s " << c.s << ", threshold " << c.threshold << ", mix " << c.mix << ", o "
            << c.oscillatorValue;
    }
}

TEST(DspModulation, GateBoundariesInARun) {
    struct Case {
        float gateDb;
        Samples input;
        Samples expected;
    };
    const Case cases[] = {
        {-80.0f, {-4, -3, -2, -1, 0, 1, 2, 3, 4}, {-4, -3, 0, 0, 0, 0, 0, 3, 4}},
        {0.0f, {-32768, -32767, 32767, 0, 16000}, {-32768, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ModulationRun run(Sine, 440.0f, c.gateDb, 0);
        EXPECT_EQ(processOneByOne(run, c.input), c.expected) << c.gateDb << " dB";
    }
}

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
    EXPECT_EQ(run.threshold, 16422);
    EXPECT_EQ(run.mixPercent, 50u);
    EXPECT_EQ(run.waveType, Sine);
    EXPECT_EQ(run.frequencyHz, 440.0f);
    EXPECT_EQ(run.index, 0);
    EXPECT_EQ(run.processSample(20000),
              modulateSample(20000, 16422, 50, oscillatorSample(Sine, 440, 1)));
    EXPECT_EQ(run.index, 1);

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
    EXPECT_EQ(Samples(out.begin(), out.begin() + 57), Samples(57, 0));
    const Samples resumed(out.begin() + 57, out.end());
    EXPECT_EQ(resumed, (Samples{toSample16(oscillatorSample(Sine, 440, 58)),
                                toSample16(oscillatorSample(Sine, 440, 59)),
                                toSample16(oscillatorSample(Sine, 440, 60))}));
    EXPECT_NE(resumed, (Samples{1026, 2048, 3063}));
    EXPECT_EQ(run.index, 60);

    // The same across a wrap of the period and in block form.
    Samples longer(250, 1);
    longer.insert(longer.end(), {-30000, 30000});
    ModulationRun blocks(Sawtooth, 440.0f, -20.0f, 60);
    EXPECT_EQ(processInBlocks(blocks, longer, 3),
              modulateDirect(Sawtooth, 440.0f, -20.0f, 60, longer));
    EXPECT_EQ(blocks.index, 52);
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
    EXPECT_EQ(processInBlocks(blocks, input, seed), expected);
    ModulationRun samples(wave, f, setting.gateDb, setting.mixPercent);
    EXPECT_EQ(processOneByOne(samples, input), expected);
    EXPECT_EQ(blocks.index, samples.index);
}

TEST(DspModulation, MatchesDirectFormulaForEveryWaveAndFrequency) {
    // Mix 30 is one whose dry share rounds just short, 50 and 71 are not; gates open, half open
    // and closed.
    const RunSetting settings[] = {{-20.0f, 50}, {-6.0f, 30}, {-80.0f, 71}, {0.0f, 50}};
    uint32_t seed = 100;
    for (const float f : spreadOfFrequencies) {
        // Several periods, and for the short ones several of the engine's table stretches; for
        // the long ones a whole period and the wrap.
        const auto period = static_cast<size_t>(periodSamples(f));
        const size_t count = period <= 5000 ? std::max<size_t>(3 * period, 20000) : period + 3000;
        for (const int32_t wave : everyWaveType) {
            for (const RunSetting& setting : settings) {
                expectSameAsDirect(wave, f, setting, count, ++seed);
            }
        }
    }
}

TEST(DspModulation, MatchesDirectFormulaForEveryMix) {
    // Some mix values have a dry share that rounds just short, and at some the 100 Hz sawtooth
    // has wet values within a hair of a whole number.
    const float gates[] = {-80.0f, -6.0f, -0.1f, 0.0f};
    uint32_t seed = 5000;
    for (uint32_t mix = 0; mix <= 100; ++mix) {
        for (const float gateDb : gates) {
            expectSameAsDirect(Sine, 440.0f, {gateDb, mix}, 2500, ++seed);
            expectSameAsDirect(Sawtooth, 13.0f, {gateDb, mix}, 4000, ++seed);
            expectSameAsDirect(Sawtooth, 100.0f, {gateDb, mix}, 2500, ++seed);
        }
    }
}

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
        EXPECT_EQ(processInBlocks(run, input, 1), expected) << f << " Hz";
        EXPECT_EQ(run.index, 0);
    }

    // A period too long to tabulate is worked out sample by sample.
    expectSameAsDirect(Sawtooth, 0.01f, {-20.0f, 50}, 3000, 78);

    // A gate far above 0 dB, or NaN, lets nothing through; one of -inf lets everything through.
    for (const float gateDb : {nan, infinity, 1000.0f}) {
        ModulationRun run(Sine, 440.0f, gateDb, 50);
        EXPECT_EQ(processInBlocks(run, input, 2), Samples(input.size(), 0)) << gateDb << " dB";
    }
    ModulationRun open(Square, 440.0f, -infinity, 0);
    EXPECT_EQ(open.threshold, 0);
    EXPECT_EQ(processInBlocks(open, input, 3), input);

    // An index set past the period climbs on without wrapping, as the step rule says.
    ModulationRun past(Sawtooth, 440.0f, -80.0f, 50);
    past.index = 150;
    const Samples loud = {1000, -1000, 1000};
    Samples expected;
    for (int32_t k = 0; k < 3; ++k) {
        expected.push_back(
            modulateSample(loud[k], 3, 50, oscillatorSample(Sawtooth, 440.0f, 151 + k)));
    }
    EXPECT_EQ(processInBlocks(past, loud, 4), expected);
    EXPECT_EQ(past.index, 153);
}

TEST(DspModulation, IntegerFormRoundsAsTheDoubleRule) {
    // Wet values in the shapes the tables hold: whole, negative zero, fractions near 0, 0.5 and
    // 1 but still far enough off, at the ends of the range. Each is checked against every input
    // whose sum fits.
    const double wets[] = {0.0,
                           -0.0,
                           16384.0,
                           -16384.0,
                           8192.0 * 0.3,
                           -8192.0 * 0.3,
                           0.5,
                           -0.5,
                           1.0 + 0x1p-36,
                           -1.0 - 0x1p-36,
                           5.0 - 0x1p-36,
                           -5.0 + 0x1p-36,
                           16383.999,
                           -16383.999,
                           std::nextafter(0.0, 1.0)};
    for (const uint32_t mix : {50u, 60u, 1u}) {
        const std::optional<IntegerMix> integer = IntegerMix::forMix(3, static_cast<int32_t>(mix));
        ASSERT_TRUE(integer) << mix;
        const double dryShare = (100.0 - mix) / 100.0;
        for (const double wet : wets) {
            int16_t wetFloor = 0;
            int16_t wetFraction = 0;
            if (!splitWet(wet, wetFloor, wetFraction)) {
                continue;
            }
            for (int32_t s = -32768; s <= 32767; ++s) {
                const auto sample = static_cast<int16_t>(s);
                // Only where floor(wet) + dry fits in 16 bits, as it does for a real wet value.
                const double sum = std::floor(wet) + static_cast<int32_t>(dryShare * s);
                if (sum < -32768.0 || sum > 32767.0) {
                    continue;
                }
                ASSERT_EQ(mixSampleInteger(sample, wetFloor, wetFraction, *integer),
                          mixSampleDouble(sample, wet, 3, dryShare))
                    << "wet " << wet << ", mix " << mix << ", s " << s;
            }
        }
    }

    // Within 2^-38 of a whole number the double sum can round onto it: 30000 + (1 - 2^-40) is
    // 30001 in double. Such a value must stay with the double rule.
    const volatile double nearOne = 1.0 - 0x1p-40;
    ASSERT_EQ(static_cast<int32_t>(nearOne + 30000.0), 30001);
    int16_t wetFloor = 0;
    int16_t wetFraction = 0;
    EXPECT_FALSE(splitWet(nearOne, wetFloor, wetFraction));
    EXPECT_FALSE(splitWet(3.0 + 0x1p-40, wetFloor, wetFraction));
    EXPECT_FALSE(splitWet(-3.0 - 0x1p-40, wetFloor, wetFraction));
}

TEST(DspModulation, EveryBuildOfTheBlockLoopsGivesTheSameSamples) {
    // The run takes the widest build the processor has; the others must agree with it and with
    // the rule sample by sample. Odd lengths and offsets reach the loops' ragged ends.
    std::mt19937 generator(31);
    std::uniform_real_distribution<double> oscillator(-1.0, 1.0);
    const size_t lengths[] = {1, 7, 31, 33, 64, 1000, 4099};
    for (const MixLoops& loops : availableMixLoops()) {
        SCOPED_TRACE(loops.name);
        for (const int32_t mix : {0, 1, 30, 50, 99, 100}) {
            for (const float gateDb : {-80.0f, -6.0f, 0.0f}) {
                SCOPED_TRACE(testing::Message() << "mix " << mix << ", gate " << gateDb);
                const int32_t threshold = gateThreshold(gateDb);
                const double dryShare = (100.0 - mix) / 100.0;
                const Samples input = gateTestInput(threshold, 4200, generator());
                std::vector<double> wet(input.size());
                for (double& w : wet) {
                    w = (oscillator(generator) * 16384.0) * (mix / 100.0);
                }
                wet[5] = 16384.0 * (mix / 100.0);
                wet[6] = -16384.0 * (mix / 100.0);
                for (const size_t length : lengths) {
                    const size_t offset = length % 3;
                    Samples expected(length);
                    Samples out(length);
                    for (size_t k = 0; k < length; ++k) {
                        expected[k] = mixSampleDouble(input[offset + k], wet[offset + k], threshold,
                                                      dryShare);
                    }
                    loops.mixDouble(input.data() + offset, wet.data() + offset, out.data(), length,
                                    threshold, dryShare);
                    EXPECT_EQ(out, expected) << "double, " << length;

                    const std::optional<IntegerMix> integer = IntegerMix::forMix(threshold, mix);
                    if (!integer) {
                        continue;
                    }
                    Samples floors(length);
                    Samples fractions(length);
                    for (size_t k = 0; k < length; ++k) {
                        ASSERT_TRUE(splitWet(wet[offset + k], floors[k], fractions[k]));
                        expected[k] =
                            mixSampleInteger(input[offset + k], floors[k], fractions[k], *integer);
                    }
                    loops.mixInteger(input.data() + offset, floors.data(), fractions.data(),
                                     out.data(), length, *integer);
                    EXPECT_EQ(out, expected) << "integer, " << length;
                }
            }
        }
    }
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
