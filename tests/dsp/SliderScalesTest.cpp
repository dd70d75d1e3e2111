// SPDX-License-Identifier: MIT
#include "SliderScales.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "DirectFormula.h"

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Every position against whole-number arithmetic: the hertz are the position's hundreds, the gate
// reads as its tenths below zero, the wet share is what the position leaves of 100.
TEST(SliderScales, EveryPositionGivesWhatItsReadoutShows) {
    for (int p = FrequencyScale::positions.lowest; p <= FrequencyScale::positions.highest; ++p)
        ASSERT_EQ(FrequencyScale::hertzAt(p), float(p / 100)) << "position " << p;

    for (int p = GateScale::positions.lowest; p <= GateScale::positions.highest; ++p) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.1f", double(GateScale::decibelsAt(p)));
        const std::string expected =
            (p == 0 ? "" : "-") + std::to_string(p / 10) + "." + std::to_string(p % 10);
        ASSERT_EQ(shown, expected) << "position " << p;
    }

    // The dry share is the rest of 100: the position itself.
    for (int p = MixScale::positions.lowest; p <= MixScale::positions.highest; ++p) {
        ASSERT_EQ(MixScale::wetAt(p), uint32_t(100 - p)) << "position " << p;
        ASSERT_EQ(MixScale::dryBeside(MixScale::wetAt(p)), p) << "position " << p;
    }
}

// A window built again from the fields it left behind shows the same positions: a field a
// position gave sets the slider back there, and so does a reader who asks for that value.
TEST(SliderScales, AFieldAPositionGaveLeadsBackToThatPosition) {
    for (int p = FrequencyScale::positions.lowest; p <= FrequencyScale::positions.highest;
         p += FrequencyScale::perHertz)
        ASSERT_EQ(FrequencyScale::positionFor(FrequencyScale::hertzAt(p)), p) << "position " << p;
    for (int p = GateScale::positions.lowest; p <= GateScale::positions.highest; ++p) {
        ASSERT_EQ(GateScale::positionFor(GateScale::decibelsAt(p)), p) << "position " << p;
        ASSERT_EQ(GateScale::nearestPosition(GateScale::decibelsAt(p)), p) << "position " << p;
    }
    for (int p = MixScale::positions.lowest; p <= MixScale::positions.highest; ++p) {
        ASSERT_EQ(MixScale::positionFor(MixScale::wetAt(p)), p) << "position " << p;
        ASSERT_EQ(MixScale::nearestPosition(MixScale::wetAt(p)), p) << "position " << p;
    }
}

// A value from outside (an edited profile, a screen reader) becomes a position in the range,
// however far out it lies.
struct OutsideCase {
    const char* name;
    int (*position)(double);
    double value;
    int expected;
};

void PrintTo(const OutsideCase& c, std::ostream* out) {
    *out << c.name << " (" << c.value << ")";
}

class SliderScaleValue : public testing::TestWithParam<OutsideCase> {};

TEST_P(SliderScaleValue, BecomesAPositionInTheRange) {
    EXPECT_EQ(GetParam().position(GetParam().value), GetParam().expected);
}

int frequency(double hz) {
    return FrequencyScale::positionFor(hz);
}
int storedGate(double db) {
    return GateScale::positionFor(static_cast<float>(db));
}
int mix(double wet) {
    return MixScale::positionFor(wet);
}

INSTANTIATE_TEST_SUITE_P(
    , SliderScaleValue,
    testing::Values(OutsideCase{"FrequencyWholeHertzOnly", frequency, 261.9, 26100},
                    OutsideCase{"FrequencyZeroOpensAtOneHertz", frequency, 0, 100},
                    OutsideCase{"FrequencyAboveTheTop", frequency, 12000, 500000},
                    // 1e8 Hz is 1e10 positions, past every int.
                    OutsideCase{"FrequencyPastEveryInt", frequency, 1e8, 500000},
                    OutsideCase{"FrequencyNegative", frequency, -1, 100},
                    OutsideCase{"FrequencyInfinite", frequency, infinity, 500000},
                    OutsideCase{"FrequencyNotANumber", frequency, notANumber, 100},
                    OutsideCase{"StoredGateInTenths", storedGate, -12.5, 125},
                    OutsideCase{"StoredGateTruncated", storedGate, -12.59, 125},
                    OutsideCase{"StoredGateBelowTheBottom", storedGate, -100, 800},
                    OutsideCase{"StoredGateAboveZero", storedGate, 3, 0},
                    OutsideCase{"StoredGateHuge", storedGate, -3e38, 800},
                    OutsideCase{"GateNearestTenth", GateScale::nearestPosition, -2.9, 29},
                    OutsideCase{"GateNearestRoundsHalfAway", GateScale::nearestPosition, -12.55,
                                126},
                    OutsideCase{"GateNearestPastEveryInt", GateScale::nearestPosition, -1e300, 800},
                    OutsideCase{"GateNearestAboveZero", GateScale::nearestPosition, 1e300, 0},
                    OutsideCase{"GateNearestNotANumber", GateScale::nearestPosition, notANumber, 0},
                    OutsideCase{"MixHalf", mix, 50, 50}, OutsideCase{"MixStored30", mix, 30, 70},
                    // An unsigned field wrapped round from -1 in an edited profile.
                    OutsideCase{"MixStoredWrappedRound", mix, 4294967295.0, 0},
                    OutsideCase{"MixNearestRounds", MixScale::nearestPosition, 69.5, 30},
                    OutsideCase{"MixNearestPastEveryInt", MixScale::nearestPosition, 1e12, 0},
                    OutsideCase{"MixNearestNegative", MixScale::nearestPosition, -1e12, 100},
                    OutsideCase{"MixNearestNotANumber", MixScale::nearestPosition, notANumber, 0}),
    rowName);

} // namespace
