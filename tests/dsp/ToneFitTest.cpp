// SPDX-License-Identifier: MIT
// The sine fit that measures the tones, on tones whose frequency and distortion are known.
#include "ToneFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A sine of `hertz` at 44100 Hz with an offset, a phase and a third harmonic `harmonic` times
// as large as itself.
std::vector<double> tone(double hertz, double harmonic, size_t count) {
    std::vector<double> x(count);
    const double w = 2 * std::numbers::pi * hertz / 44100;
    for (size_t n = 0; n < count; ++n)
        x[n] = 16000 * std::sin(w * double(n) + 0.3) + 12.5 +
               16000 * harmonic * std::sin(3 * w * double(n) + 1.1);
    return x;
}

TEST(ToneFit, FindsTheFrequencyAmplitudeAndOffsetOfAPureSine) {
    for (const double hertz : {1000.0, 1000.37, 441.0, 4999.5, 13.25}) {
        SCOPED_TRACE(hertz);
        const ToneFit fit = fitTone(tone(hertz, 0.0, 441000));
        EXPECT_NEAR(fit.frequencyHz, hertz, 1e-7);
        EXPECT_NEAR(fit.amplitude, 16000, 1e-6);
        EXPECT_NEAR(fit.offset, 12.5, 1e-6);
        EXPECT_LT(fit.thdPlusNoiseDb, -200);
    }
}

TEST(ToneFit, WhatTheFitLeavesIsTheDistortion) {
    // A third harmonic at a thousandth of the tone is -60 dB of it.
    const ToneFit fit = fitTone(tone(1000.37, 0.001, 441000));
    EXPECT_NEAR(fit.frequencyHz, 1000.37, 1e-6);
    EXPECT_NEAR(fit.thdPlusNoiseDb, -60.0, 0.01);
}

TEST(ToneFit, SixteenBitsTruncatedLeaveAboutMinus90Decibels) {
    // trunc(x) toward zero: an error of 0.5 LSB with the sign of the tone, and a uniform rest.
    const std::vector<double> exact = tone(1000.37, 0.0, 441000);
    std::vector<int16_t> samples;
    for (const double x : exact)
        samples.push_back(static_cast<int16_t>(static_cast<int32_t>(x * (16384.0 / 16012.5))));
    const ToneFit fit = fitTone(samples);
    EXPECT_NEAR(fit.frequencyHz, 1000.37, 1e-4);
    EXPECT_GT(fit.thdPlusNoiseDb, -92);
    EXPECT_LT(fit.thdPlusNoiseDb, -88);
}

} // namespace
